// The 21 shipped levels and their skies: each loads and builds, and holds what the runner's rules
// need of a level (one runner with its references, a path whose turns lie inside turn markers,
// the gold stack, the five looks, the finish area on the straight end), every hazard can be
// steered round and none traps a knocked-back runner, and the levels grow longer and harder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/content/src/content_loader.h"
#include "platform/core/path.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "runner/changeable_player.h"
#include "runner/enter.h"
#include "runner/player.h"
#include "runner/rag_doll.h"

namespace bd::testing {
namespace {

// Sets the range of the per-level tests and the slope of the planned run times, so a level added
// to the content must be counted here to be tested.
constexpr int kLevels = 21;
// Tiles are children 1 to 145 of the stack's parent. Child 0 is not one of them, which is why the
// stack test asks for kTiles + 1 children.
constexpr int kTiles = 145;
// The free-line test writes out the same six tags in its own list, so a new kind of hazard has to
// be added in both places.
const char* const kHazardTags[] = {"Ob", "Hurdle", "Neg", "Gambling", "Girl", "FinishHurdle"};

std::string levelPath(int n) { return "Levels/Level " + std::to_string(n); }

// Built on the first call and then shared by the tests below, so the content outlives every engine
// that is handed a pointer to it. The path table test also loads its level again through this
// object and expects the table the fixture's instance already took.
ContentResources& shippedContent() {
  static ContentResources content{ContentResources::baseRoots(), baseClipsDir()};
  return content;
}

// Objects of a template tree with the given tag, nested templates included.
int countTagged(const TemplateNode& n, const std::string& tag) {
  // The node counts itself first and then adds its whole subtree, so a tagged parent with two
  // tagged children gives 3.
  int count = n.tag == tag ? 1 : 0;
  for (const TemplateNode& c : n.children) count += countTagged(c, tag);
  return count;
}

// A node has a single tag and the tags in the list differ, so no object is counted twice in the
// sum.
int hazards(const Template& level) {
  int count = 0;
  for (const char* tag : kHazardTags) count += countTagged(level.root, tag);
  return count;
}

// Whether a world point lies inside a (world-axis aligned) box collider.
bool inside(const BoxCollider& box, const Vec3& world) {
  // The point is brought into the box's own frame before it is compared, so centre and size are
  // used as stored, without turning or scaling them. A point exactly on a face counts as inside.
  const Vec3 local = box.transform().inverseTransformPoint(world) - box.center;
  const Vec3 half = box.size * 0.5f;
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

// The axis a turn marker's No names: 0 the +z stretches, 1 the +x ones.
Vec3 axisOf(int no) { return no == 1 ? Vec3(1, 0, 0) : Vec3(0, 0, 1); }

// Each test gets a fresh engine holding one instance of the level numbered by its parameter. Tests
// may therefore change the runner or the path without affecting one another.
class ShippedLevel : public ::testing::TestWithParam<int> {
 protected:
  ShippedLevel() {
    engine.setResources(&shippedContent());
    // The looks ask the level cycle whether the game has started.
    engine.scene().createObject("GameManager").addComponent<GameManager>();
    level = &engine.scene().instantiate(*shippedContent().loadTemplate(levelPath(GetParam())));
    auto players = engine.scene().findObjectsOfType<Player>();
    // With no Player or more than one, the pointer stays null. Tests that use the runner begin by
    // asserting it is set, so a bad level fails there instead of crashing later.
    if (players.size() == 1) player = players[0];
  }

  std::vector<GameObject*> tagged(const char* tag) { return engine.scene().findGameObjectsWithTag(tag); }

  Engine engine;
  GameObject* level = nullptr;
  Player* player = nullptr;
};

// The fields come from the Player's type information and not from a list kept here, so a reference
// field registered later is checked without touching this test.
TEST_P(ShippedLevel, HasOneRunnerWithEveryReferenceSet) {
  ASSERT_NE(player, nullptr) << "exactly one Player";
  for (const FieldInfo* f : player->typeInfo()->allFields()) {
    // Fields without a setter and list fields are passed over. The one list that matters here,
    // LastPos, is checked by its size further down.
    if (!f->set || f->list) continue;
    const bool reference = f->kind == FieldKind::Object || f->kind == FieldKind::Transform || f->kind == FieldKind::Component ||
                           f->kind == FieldKind::Template || f->kind == FieldKind::Material;
    // The live score texts start as none.
    if (!reference || f->name == "PositiveText" || f->name == "NegativeText") continue;
    const FieldValue v = f->get(*player);
    // The value is a variant, so the test for null depends on what it holds: a raw pointer is
    // compared directly, a handle through its get(). Any other type yields false and so is
    // reported as not set.
    const bool set = std::visit(
        [](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_pointer_v<T>) return x != nullptr;
          else if constexpr (requires { x.get(); }) return x.get() != nullptr;
          else return false;
        },
        v.value);
    EXPECT_TRUE(set) << "Player." << f->name;
  }
  EXPECT_GE(player->LastPos.size(), 5u) << "five legs of the camera's fly-around";
  EXPECT_TRUE(player->fog);
  EXPECT_GE(player->speed, 5.0f);
  EXPECT_LT(player->leftRightMin, 0.0f);
  EXPECT_GT(player->leftRightMax, 0.0f);
}

// The crash relies on this arrangement: the runner's first child is the body with its two
// colliders, the body's first child is the model with the animator, and the ragdoll hangs below
// the body.
TEST_P(ShippedLevel, TheBodyCarriesBothCollidersOutsideTheRagdollAndTheModelItsAnimator) {
  ASSERT_NE(player, nullptr);
  GameObject& body = player->child->gameObject();
  EXPECT_EQ(player->transform().child(0), player->child.get()) << "score texts hang under the runner's first child";
  ASSERT_NE(body.getComponent<BoxCollider>(), nullptr);
  ASSERT_NE(body.getComponent<CapsuleCollider>(), nullptr);
  EXPECT_TRUE(body.getComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(body.getComponent<CapsuleCollider>()->enabled());
  EXPECT_NE(player->gameObject().getComponent<Rigidbody>(), nullptr);

  Transform* model = player->child->child(0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->gameObject().getComponent<Animator>(), player->Anim.get()) << "the crash stops the animator of child 0 of child";

  auto ragdolls = engine.scene().findObjectsOfType<RagDoll>();
  ASSERT_EQ(ragdolls.size(), 1u) << "the runner finds the first RagDoll of the scene";
  Transform& ragdoll = ragdolls[0]->transform();
  EXPECT_TRUE(ragdoll.isChildOf(*player->child)) << "the ragdoll is the runner's own model";
  // Asked in the other direction as well, because switching off the colliders under the ragdoll
  // would take the body's two with them if the body hung below it.
  EXPECT_FALSE(player->child->isChildOf(ragdoll)) << "the body's colliders must survive the ragdoll switching its colliders off";
  for (Collider* c : ragdoll.gameObject().getComponentsInChildren<Collider>()) EXPECT_FALSE(c->enabled()) << "limbs start without colliders";
  for (Rigidbody* b : ragdoll.gameObject().getComponentsInChildren<Rigidbody>()) EXPECT_TRUE(b->isKinematic) << "limbs start kinematic";
}

TEST_P(ShippedLevel, TheGoldStackShowsExactlyTheCarriedTiles) {
  ASSERT_NE(player, nullptr);
  Transform& stack = *player->GoldBartiles_Parent;
  ASSERT_GE(stack.childCount(), kTiles + 1);
  EXPECT_GE(player->GoldTile_Value, 0);
  EXPECT_LE(player->GoldTile_Value, kTiles);
  // With 37 tiles carried, children 1 to 37 must be active and 38 to 145 inactive. The loop starts
  // at 1 to leave out child 0.
  for (int k = 1; k <= kTiles; ++k)
    EXPECT_EQ(stack.child(k)->gameObject().activeSelf(), k <= player->GoldTile_Value) << "tile " << k;
  // Each new tile goes on top of the ones before it or beside them, never below.
  for (int k = 2; k <= kTiles; ++k) EXPECT_GE(stack.child(k)->localPosition().y, stack.child(k - 1)->localPosition().y - 1e-4f) << "tile " << k;
}

TEST_P(ShippedLevel, EveryGaugeNamesItsTierAndReadsTheWealth) {
  ASSERT_NE(player, nullptr);
  Transform& looks = *player->Changeable_Playerparent;
  auto label = [&](int look, const char* name) -> std::string {
    Transform* gauge = looks.child(look)->child(0);
    Transform* t = gauge ? gauge->find(name) : nullptr;
    const TextMesh* text = t ? t->gameObject().getComponent<TextMesh>() : nullptr;
    return text ? text->text : "<none>";
  };
  // The labels are read after a frame has run, which gives the gauges a chance to write the
  // present wealth into them.
  engine.runFrame(1.0f / 60);
  const char* const tiers[] = {"HOBO", "POOR", "DECENT", "RICH", "MILLIONAIRE"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(label(i, "Tier"), tiers[i]);
    EXPECT_EQ(label(i, "Wealth"), std::to_string(player->Player_Changevalue)) << "look " << i;
  }
  // A second value shows that the labels follow the wealth and do not merely hold a text stored in
  // the level. All five must change, the looks not on show included.
  player->Player_Changevalue = 47;
  engine.runFrame(1.0f / 60);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(label(i, "Wealth"), "47") << "look " << i;
}

TEST_P(ShippedLevel, FiveLooksFromTrampToMillionaireAndTheStartingOneShows) {
  ASSERT_NE(player, nullptr);
  Transform& looks = *player->Changeable_Playerparent;
  ASSERT_EQ(looks.childCount(), 5);
  // Stays -1 until an active look is found. A second active look then fails the check in the loop,
  // and no active look at all fails the one after it.
  int active = -1;
  for (int i = 0; i < 5; ++i) {
    GameObject& look = looks.child(i)->gameObject();
    const Changeable_Player* record = look.getComponent<Changeable_Player>();
    ASSERT_NE(record, nullptr) << "look " << i;
    EXPECT_EQ(record->playerNo, i);
    // Look i uses entry i of its own list, so the list needs at least i + 1 entries before that
    // entry can be read below.
    ASSERT_GE(record->PowerMaterial_List.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(record->PowerMaterial_List[static_cast<size_t>(i)]->shader, ShaderKind::Gauge);
    EXPECT_TRUE(record->Particle) << "look " << i << " has its burst";
    EXPECT_TRUE(record->Parent) << "look " << i;
    EXPECT_TRUE(record->isChange);
    ASSERT_GE(look.transform().childCount(), 2) << "child 0 is the gauge, then the figure";
    // The gauge the player watches draws the tier's material.
    bool drawsGauge = false;
    // Comparing the material itself, not its name or shader, ties the gauge on show to the very
    // material listed in the record.
    for (MeshRenderer* m : look.transform().child(0)->gameObject().getComponentsInChildren<MeshRenderer>(true))
      drawsGauge = drawsGauge || m->material == record->PowerMaterial_List[static_cast<size_t>(i)];
    EXPECT_TRUE(drawsGauge) << "look " << i;
    if (look.activeSelf()) {
      EXPECT_EQ(active, -1) << "one look at a time";
      active = i;
    }
  }
  ASSERT_EQ(active, 0) << "the runner starts poor";
  const int wealth = player->Player_Changevalue;
  EXPECT_TRUE(wealth >= 0 && wealth < 20) << "the tramp's tier";
  EXPECT_EQ(player->Power_Mat, looks.child(0)->gameObject().getComponent<Changeable_Player>()->PowerMaterial_List[0]);
}

// Works in two passes: first every bend must be covered by some marker, then every marker must
// name the heading of the path just beyond it. Either one alone would let a runner leave a curve
// facing the wrong way.
TEST_P(ShippedLevel, EveryCurveOfThePathLiesInsideATurnMarkerNamingTheStretchAfterIt) {
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->levelPath);
  const LevelPath& path = *player->levelPath;
  EXPECT_NEAR(glm::distance(path.pointAtDistance(0, EndOfPathMode::Stop), player->transform().position()), 0.0f, 0.01f)
      << "the runner starts at the start of the path";

  std::vector<const BoxCollider*> markers;
  for (GameObject* o : tagged("Enter")) {
    const Enter* m = o->getComponent<Enter>();
    ASSERT_NE(m, nullptr) << o->name();
    EXPECT_TRUE(m->No == 0 || m->No == 1) << o->name() << ": the hurdle knock-back acts on 0 and 1 only";
    // A yaw of 90 degrees turns +z onto +x, so Rotation and No have to describe the same heading:
    // 0 with 0, 1 with 90.
    EXPECT_FLOAT_EQ(m->Rotation, m->No == 1 ? 90.0f : 0.0f) << o->name();
    const BoxCollider* box = o->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    markers.push_back(box);
  }
  ASSERT_GE(markers.size(), 3u);

  // Wherever the path bends, the runner (at any sideways offset) is inside a marker; and a
  // marker's record names the heading the path has when the runner leaves it.
  int bends = 0;
  // Sampled every half unit; a stretch counts as straight while its direction is within about 1.8
  // degrees of the x or z axis (cosine 0.9995).
  for (float d = 0; d < path.length(); d += 0.5f) {
    const Vec3 dir = path.directionAtDistance(d, EndOfPathMode::Stop);
    const bool straight = std::abs(dir.x) > 0.9995f || std::abs(dir.z) > 0.9995f;
    if (straight) continue;
    ++bends;
    const Vec3 p = path.pointAtDistance(d, EndOfPathMode::Stop);
    // Up crossed with the heading gives the runner's right: for a heading of +z it is +x. The
    // negative leftRightMin therefore falls on the left.
    const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
    for (float offset : {player->leftRightMin, 0.0f, player->leftRightMax}) {
      // Lifted one unit so that the point tested is at the height of the body and not on the road
      // surface, where a box's lower face might just miss it.
      const Vec3 at = p + side * offset + Vec3(0, 1, 0);
      bool covered = false;
      for (const BoxCollider* box : markers) covered = covered || inside(*box, at);
      EXPECT_TRUE(covered) << "distance " << d << ", offset " << offset << ": the runner would not turn here";
    }
  }
  // Without a single bend the loop above would pass having checked nothing.
  EXPECT_GT(bends, 0);
  for (const BoxCollider* box : markers) {
    // Walk the path to where it leaves this marker.
    float leave = -1;
    // Keeps the last sample that lies inside, so the true exit is less than 0.25 beyond it.
    // Reading the direction 0.5 further on is then sure to be outside the marker.
    for (float d = 0; d < path.length(); d += 0.25f) {
      const bool in = inside(*box, path.pointAtDistance(d, EndOfPathMode::Stop) + Vec3(0, 1, 0));
      if (in) leave = d;
    }
    ASSERT_GE(leave, 0) << box->gameObject().name() << " is off the path";
    const Vec3 after = path.directionAtDistance(leave + 0.5f, EndOfPathMode::Stop);
    EXPECT_GT(glm::dot(after, axisOf(box->gameObject().getComponent<Enter>()->No)), 0.999f) << box->gameObject().name();
  }
}

TEST_P(ShippedLevel, HurdlesStandOnStretchesAlongTheAxisTheirMarkerNames) {
  ASSERT_NE(player, nullptr);
  const LevelPath& path = *player->levelPath;
  struct Marker {
    float at;
    int no;
  };
  std::vector<Marker> markers;
  // Markers are placed by the point of the path nearest to their centre, which puts them on the
  // same scale as the hurdles below.
  for (GameObject* o : tagged("Enter"))
    markers.push_back({path.closestDistanceToPoint(o->transform().position()), o->getComponent<Enter>()->No});
  for (GameObject* hurdle : tagged("Hurdle")) {
    const float at = path.closestDistanceToPoint(hurdle->transform().position());
    // Finds the nearest marker before the hurdle, whatever order the scene returns them in. For
    // markers at 20 and 60 and a hurdle at 75 it is the one at 60.
    const Marker* last = nullptr;
    for (const Marker& m : markers)
      if (m.at < at && (!last || m.at > last->at)) last = &m;
    // Before the first marker the heading is taken to be 0, the +z axis.
    const int no = last ? last->no : 0;
    // The knock-back goes six units back along that axis and must stay on the stretch.
    for (float back : {0.0f, 6.0f})
      EXPECT_GT(glm::dot(path.directionAtDistance(at - back, EndOfPathMode::Stop), axisOf(no)), 0.9995f) << hurdle->name();
  }
}

// Where a track item stands across the road: its distance along the path, its sideways offset
// and the half-width of its volume.
struct Crossing {
  std::string name;
  float at, offset, halfWidth;
};

std::vector<Crossing> crossings(const LevelPath& path, const std::vector<GameObject*>& items) {
  std::vector<Crossing> out;
  for (GameObject* item : items) {
    const Vec3 p = item->transform().position();
    const float at = path.closestDistanceToPoint(p);
    const Vec3 dir = path.directionAtDistance(at, EndOfPathMode::Stop);
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
    const BoxCollider* box = item->getComponent<BoxCollider>();
    // The half-width runs along the item's own x axis: a box 2 wide scaled by 1.5 gives 1.5. An
    // item without a box collider counts as a point with no width.
    out.push_back({item->name(), at, glm::dot(p - path.pointAtDistance(at, EndOfPathMode::Stop), right),
                   box ? box->size.x * 0.5f * item->transform().lossyScale().x : 0.0f});
  }
  return out;
}

TEST_P(ShippedLevel, EveryHazardLeavesAFreeLineWithinTheBodysReach) {
  ASSERT_NE(player, nullptr);
  const LevelPath& path = *player->levelPath;
  const float bodyHalfWidth = player->child->gameObject().getComponent<BoxCollider>()->size.x * 0.5f;
  std::vector<GameObject*> hazardItems;
  for (const char* tag : {"Ob", "Hurdle", "Neg", "Gambling", "Girl", "FinishHurdle"})
    for (GameObject* o : tagged(tag)) hazardItems.push_back(o);
  const std::vector<Crossing> hazards = crossings(path, hazardItems);
  for (const Crossing& h : hazards) {
    // Every hazard within a body's length of this one stands across the road at the same time.
    bool free = false;
    for (float x = player->leftRightMin; x <= player->leftRightMax + 1e-4f && !free; x += 0.05f) {
      // The hazard is compared with itself too, as it is in the list. With a half-width of 1.0 and
      // a body of 0.3, the line must be at least 1.4 from its centre, the last 0.1 being a margin.
      bool clear = true;
      for (const Crossing& other : hazards)
        if (std::abs(other.at - h.at) < 1.5f && std::abs(x - other.offset) < other.halfWidth + bodyHalfWidth + 0.1f) clear = false;
      free = clear;
    }
    EXPECT_TRUE(free) << h.name << " at distance " << h.at << " leaves no line the body can slide to";
  }
}

TEST_P(ShippedLevel, NothingBehindAHurdleIsPassedAgainAfterItsKnockBack) {
  ASSERT_NE(player, nullptr);
  const LevelPath& path = *player->levelPath;
  // Gates and hurdles only: a runner thrown back behind one of these would go through it a second
  // time.
  std::vector<GameObject*> lasting;  // items that stay where they are once passed
  for (const char* tag : {"Pos", "Neg", "Hurdle"})
    for (GameObject* o : tagged(tag)) lasting.push_back(o);
  const std::vector<Crossing> items = crossings(path, lasting);
  // Six units back from where the body first touches the hurdle, and a body's length more.
  constexpr float kBehind = 6.0f + 1.5f;
  // For a hurdle at 50, items between 42.5 and 49.9 fail. The 0.1 leaves out the hurdle itself and
  // anything standing level with it.
  for (const Crossing& hurdle : crossings(path, tagged("Hurdle")))
    for (const Crossing& item : items)
      EXPECT_FALSE(item.at < hurdle.at - 0.1f && item.at > hurdle.at - kBehind)
          << item.name << " lies " << hurdle.at - item.at << " units behind " << hurdle.name << ": a knocked-back runner meets it again";
}

TEST_P(ShippedLevel, TheRunTakesTwentyFiveSecondsOnTheFirstLevelGrowingToFiftyOnTheLast) {
  ASSERT_NE(player, nullptr);
  const auto lines = tagged("FinishLine");
  ASSERT_EQ(lines.size(), 1u);
  const float toFinish = player->levelPath->closestDistanceToPoint(lines[0]->transform().position());
  const float seconds = toFinish / player->speed;
  // Linear in the level number: 25 seconds on level 1, 37.5 on level 11, 50 on level 21. The
  // allowance is five percent of the plan, so 1.25 seconds on the first and 2.5 on the last.
  const float planned = 25.0f + 25.0f * static_cast<float>(GetParam() - 1) / (kLevels - 1);
  EXPECT_NEAR(seconds, planned, 0.05f * planned) << "from the tap to the finish line at the runner's speed";
}

TEST_P(ShippedLevel, TheFinishAreaStandsOnTheStraightEndFacingAlongIt) {
  ASSERT_NE(player, nullptr);
  Transform* finish = level->transform().find("FinishArea");
  ASSERT_NE(finish, nullptr);
  const LevelPath& path = *player->levelPath;
  // The nearest path point alone proves little, since every position has one; the distance to it,
  // its place near the path's end and the heading there are checked in turn.
  const float at = path.closestDistanceToPoint(finish->position());
  EXPECT_NEAR(glm::distance(path.pointAtDistance(at, EndOfPathMode::Stop), finish->position()), 0.0f, 0.05f) << "on the path";
  EXPECT_GT(at, path.length() - 6.0f) << "at its end";
  const Vec3 heading = path.directionAtDistance(at, EndOfPathMode::Stop);
  EXPECT_GT(glm::dot(finish->forward(), heading), 0.9995f);
  for (float back : {10.0f, 20.0f, 30.0f})
    EXPECT_GT(glm::dot(path.directionAtDistance(at - back, EndOfPathMode::Stop), heading), 0.9995f) << "straight " << back << " units back";

  // The runner's finish fields point into it.
  const std::vector<std::pair<const char*, GameObject*>> fields = {
      {"Tiles_Parent", player->Tiles_Parent.get()},     {"StepsParent", player->StepsParent.get()}, {"BarParent", player->BarParent.get()},
      {"Path_2x", player->Path_2x.get()},               {"Path_3x", player->Path_3x.get()},         {"Path_4x", player->Path_4x.get()},
      {"Path_5x", player->Path_5x.get()},               {"Path4x_2", player->Path4x_2.get()},       {"x20Pool", player->x20Pool.get()},
      {"Last_AnimGirls", player->Last_AnimGirls.get()}, {"Gauge_Meter", player->Gauge_Meter.get()}, {"Last_Pos", player->Last_Pos.get()},
      {"Reverse_Pos", player->Reverse_Pos.get()}};
  // The parent shows that the field points into this finish area, and the name that it is not
  // wired to a sibling by mistake.
  for (auto& [name, object] : fields) {
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->transform().parent(), finish) << name;
    EXPECT_EQ(object->name(), name);
  }
  EXPECT_EQ(player->Tiles_Parent->transform().childCount(), 20) << "twenty stairs";
  EXPECT_EQ(tagged("FinishLine").size(), 1u);
}

TEST_P(ShippedLevel, EveryTrackItemIsATriggerVolume) {
  for (const char* tag : {"GoldBar", "MoneyParticle", "Ob", "Hurdle", "Pos", "Neg", "Gambling", "Girl", "FinishHurdle", "Enter"}) {
    for (GameObject* item : tagged(tag)) {
      std::vector<Collider*> colliders;
      item->getComponents<Collider>(colliders);
      // Exactly one collider is required, so the checks on the first entry speak for the whole
      // item.
      ASSERT_EQ(colliders.size(), 1u) << item->name();
      EXPECT_TRUE(colliders[0]->isTrigger) << item->name();
      EXPECT_TRUE(colliders[0]->enabled()) << item->name();
    }
  }
  // These lower bounds also keep the loop above from passing on a level whose tags find nothing.
  EXPECT_GE(tagged("GoldBar").size(), 20u);
  EXPECT_GE(tagged("Pos").size(), 1u);
  EXPECT_EQ(tagged("Pos").size(), tagged("Neg").size()) << "gates come in pairs";
  // Compared as equal and not merely required, so levels 1 and 2 must have no tables or girls at
  // all.
  const bool casino = GetParam() >= 3;
  EXPECT_EQ(!tagged("Gambling").empty(), casino) << "tables from level 3 on";
  EXPECT_EQ(!tagged("Girl").empty(), casino) << "girls from level 3 on";
}

// The path's table is made once, with the level's template: an instance placed at the template's
// own pose takes it, one placed elsewhere makes its own, and each answers as a table made for it now.
TEST_P(ShippedLevel, ItsPathTakesTheTableMadeWithItsTemplateWhereItFits) {
  const TemplatePtr levelTemplate = shippedContent().loadTemplate(levelPath(GetParam()));
  // Throws because a lambda that returns a value cannot use the ASSERT macros; the test framework
  // reports the exception as a failure.
  auto pathOf = [](GameObject& instance) {
    LevelPath* path = instance.getComponentInChildren<LevelPath>();
    if (!path) throw std::runtime_error("the level has no path");
    return path;
  };
  LevelPath* placed = pathOf(*level);
  LevelPath* again = pathOf(engine.scene().instantiate(*levelTemplate));
  LevelPath* elsewhere = pathOf(engine.scene().instantiate(*levelTemplate, Vec3(3, 0, -7), quatFromEuler(Vec3(0, 30, 0))));
  // Compares addresses, not contents: equal ones mean a shared table, different ones a table of
  // its own, even if the numbers were the same.
  EXPECT_EQ(placed->samples().data(), again->samples().data()) << "both took the template's table";
  EXPECT_NE(placed->samples().data(), elsewhere->samples().data());
  for (LevelPath* path : {placed, elsewhere}) {
    std::vector<Vec3> points;
    std::vector<Quat> rotations;
    const float length = path->length();
    // Runs from 5 units before the start to 5 past the end, so the answers for distances off the
    // path are compared as well as those on it.
    for (float d = -5.0f; d < length + 5.0f; d += length / 97.0f) {
      points.push_back(path->pointAtDistance(d, EndOfPathMode::Stop));
      rotations.push_back(path->rotationAtDistance(d, EndOfPathMode::Loop));
    }
    // A copy and not a reference, as rebuild() makes the path's table anew and the old one is
    // needed for the comparison.
    const std::vector<Vec3> samples = path->samples();
    path->rebuild();
    EXPECT_EQ(path->length(), length);
    EXPECT_EQ(path->samples(), samples);
    size_t i = 0;
    // Repeats the first loop's additions from the saved length, so each d is the same float as
    // before and i matches its stored answer. Equality is exact: a table taken from the template
    // may not differ even by rounding.
    for (float d = -5.0f; d < length + 5.0f; d += length / 97.0f, ++i) {
      EXPECT_EQ(path->pointAtDistance(d, EndOfPathMode::Stop), points[i]) << d;
      EXPECT_EQ(path->rotationAtDistance(d, EndOfPathMode::Loop), rotations[i]) << d;
    }
  }
}

TEST_P(ShippedLevel, ItsSkyIsASkyMaterial) {
  MaterialPtr sky = shippedContent().loadMaterial("Levels/Mats/Sunset" + std::to_string(GetParam()));
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->shader, ShaderKind::Sky);
}

// The end of Range is not included, hence the + 1 to reach level 21.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(1, kLevels + 1), [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(ShippedLevels, GrowHarderAndFasterLevelByLevel) {
  // Starts below any count, so level 1 passes whatever it holds.
  int previousHazards = -1;
  float previousSpeed = 0;
  int first = 0, last = 0;
  for (int n = 1; n <= kLevels; ++n) {
    TemplatePtr level = shippedContent().loadTemplate(levelPath(n));
    const int h = hazards(*level);
    EXPECT_GE(h, previousHazards) << "level " << n << " has fewer hazards than the one before";
    previousHazards = h;
    if (n == 1) first = h;
    last = h;

    // A new engine for each level, so the only runner to be found is that level's own.
    Engine engine;
    engine.setResources(&shippedContent());
    engine.scene().createObject("GameManager").addComponent<GameManager>();
    engine.scene().instantiate(*level);
    const Player* player = engine.scene().findObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    // Equal speeds are allowed; only a level slower than the one before it fails.
    EXPECT_GE(player->speed, previousSpeed) << "level " << n;
    previousSpeed = player->speed;
  }
  // The steps between levels may be zero, so the overall growth is asked for separately: 10
  // hazards on level 1 call for at least 30 on level 21.
  EXPECT_GE(last, 3 * first) << "the last level is much harder than the first";
}

}  // namespace
}  // namespace bd::testing
