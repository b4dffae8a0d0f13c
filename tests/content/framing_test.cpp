// The shipped game's framing: the runner projected through the main camera, as the renderer sees
// it, stays inside the window in every phone shape from 9:16 to 9:21, at the steering limits,
// all through the climb and the x20 fly-around, and in the multiplier finales, whose horizon
// stays level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/gl/render_list.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/device_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/content/src/content_loader.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "platform/services/store.h"
#include "platform/ui/src/ui_input.h"
#include "runner/player.h"

namespace bd::testing {
namespace {

constexpr int kGameScene = 1;
constexpr float kFrame = 1.0f / 60;

struct Shape {
  const char* name;
  float aspect;  // width / height
};
const Shape kShapes[] = {{"9:16", 9.0f / 16}, {"9:19.5", 9.0f / 19.5f}, {"9:21", 9.0f / 21}};

// The game scene over the shipped levels, its level built and the run started.
class Framing : public ::testing::TestWithParam<int> {
 protected:
  Framing() {
    engine.setStore(makeMemoryStore());
    engine.store().setInt("accept", 1);
    engine.store().setInt("Level", GetParam() - 1);
    engine.addModule<UiInput>();
    engine.setResources(&content);
    engine.setSceneLoader(contentSceneLoader());
    engine.loadSceneNow(kGameScene);
    runFrames(engine, 2);
    player = engine.scene().findObjectOfType<Player>();
    game = engine.scene().findObjectOfType<GameManager>();
  }

  void start() {
    game->TapFunction();
    runFrames(engine, 1);
  }

  // Points of the runner's body, look and stack, in the body's frame: the feet, the shoulders, the
  // top of the hat and the corners of a full stack carried in front.
  std::vector<Vec3> runnerPoints() const {
    const Transform& body = *player->child;
    std::vector<Vec3> points;
    for (float x : {-0.2f, 0.2f})
      for (float z : {-0.15f, 0.15f}) points.push_back(body.transformPoint(Vec3(x, 0.05f, z)));
    for (float x : {-0.35f, 0.35f}) points.push_back(body.transformPoint(Vec3(x, 1.45f, 0)));
    points.push_back(body.transformPoint(Vec3(0, 2.1f, 0)));
    for (float x : {-0.5f, 0.5f})
      for (float y : {0.8f, 1.8f}) points.push_back(body.transformPoint(Vec3(x, y, 0.6f)));
    return points;
  }
  // The gauge beside the body, from its base to its cap (its labels are held on screen as drawn).
  std::vector<Vec3> gaugePoints() const {
    const Transform& body = *player->child;
    return {body.transformPoint(Vec3(0.72f, 0.8f, 0)), body.transformPoint(Vec3(0.72f, 1.92f, 0)),
            body.transformPoint(Vec3(0.48f, 1.92f, 0))};
  }

  // Where a world point lands in a window of this shape: x and y from -1 to 1 inside it.
  Vec3 onScreen(const Vec3& world, float aspect) {
    const CameraView view = cameraView(*engine.mainCamera(), aspect);
    const Vec4 clip = view.projection * view.view * Vec4(world, 1.0f);
    return Vec3(clip.x / clip.w, clip.y / clip.w, clip.w);
  }

  // The first point outside the window, or an empty text.
  std::string outside(const std::vector<Vec3>& points, float aspect) {
    for (const Vec3& p : points) {
      const Vec3 s = onScreen(p, aspect);
      if (s.z <= 0 || s.x < -1 || s.x > 1 || s.y < -1 || s.y > 1)
        return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") shows at " +
               std::to_string(s.x) + ", " + std::to_string(s.y) + (s.z <= 0 ? " behind the camera" : "");
    }
    return "";
  }

  void expectInFrame(const std::vector<Vec3>& points, const std::string& moment) {
    for (const Shape& shape : kShapes) {
      const std::string miss = outside(points, shape.aspect);
      EXPECT_EQ(miss, "") << moment << " in a " << shape.name << " window";
    }
  }

  // Frames until the needle gauge shows (the fly-around is over), each checked as it is drawn.
  // Puts the runner, carrying these tiles and this wealth, on the last straight, facing along it
  // as its turn marker would have turned it.
  void onTheLastStraight(int tiles, int wealth) {
    player->GoldTile_Value = tiles;
    player->Player_Changevalue = wealth;
    player->distanceTravelled = player->levelPath->length() - 8.0f;
    const GameObject* finish = engine.scene().find("FinishArea");
    ASSERT_NE(finish, nullptr);
    player->transform().setRotation(finish->transform().rotation());
    player->Step_angle = player->angle = finish->transform().eulerAngles().y;
  }

  void climbAndFlyAround() {
    ASSERT_NO_FATAL_FAILURE(onTheLastStraight(100, 90));
    int frames = 0;
    while (!player->isFinish && frames++ < 300) runFrames(engine, 1);
    ASSERT_TRUE(player->isFinish) << "the runner never crossed the finish line";
    for (frames = 0; !player->Gauge_Meter->activeInHierarchy() && frames < 900; ++frames) {
      runFrames(engine, 1);
      expectInFrame(runnerPoints(), "the climb and fly-around, " + std::to_string(frames) + " frames after the finish line");
      if (::testing::Test::HasFailure()) return;
    }
    ASSERT_TRUE(player->Gauge_Meter->activeInHierarchy()) << "the needle never showed";
  }

  // A finale's frames: the runner in frame, the camera upright and the ground's edge beyond sight.
  void playFinale(void (Player::*finale)(), const std::string& name) {
    (player->*finale)();
    const GameObject* ground = engine.scene().find("Ground");
    ASSERT_NE(ground, nullptr);
    const MeshRenderer& plane = *ground->getComponent<MeshRenderer>();
    const Vec3 centre = ground->transform().position();
    for (int frame = 0; frame < 8 * 60; ++frame) {
      runFrames(engine, 1);
      const std::string moment = name + ", frame " + std::to_string(frame);
      expectInFrame(runnerPoints(), moment);
      const Transform& cam = engine.mainCamera()->transform();
      EXPECT_NEAR((cam.rotation() * Vec3(1, 0, 0)).y, 0.0f, 1e-3f) << moment << ": the camera rolls";
      const float farClip = engine.mainCamera()->farClip;
      const Vec3 at = cam.position() - centre;
      EXPECT_GT(plane.size.x / 2 - std::abs(at.x), farClip) << moment << ": the ground's edge is in sight";
      EXPECT_GT(plane.size.z / 2 - std::abs(at.z), farClip) << moment << ": the ground's edge is in sight";
      if (::testing::Test::HasFailure()) return;
    }
  }

  ContentResources content{ContentResources::baseRoots(), baseClipsDir()};
  Engine engine;
  HeadlessAudio& audio = engine.addModule<HeadlessAudio>();
  HeadlessDevice& device = engine.addModule<HeadlessDevice>(engine);
  HeadlessVibration& vibration = engine.addModule<HeadlessVibration>();
  BulletPhysics& physics = engine.addModule<BulletPhysics>();
  Box2DPhysics& physics2d = engine.addModule<Box2DPhysics>();
  Player* player = nullptr;
  GameManager* game = nullptr;
};

TEST_P(Framing, TheRunnerWithItsStackAndGaugeStaysInFrameAtBothSteeringLimits) {
  ASSERT_NE(player, nullptr);
  start();
  for (const float dx : {-4000.0f, 4000.0f}) {
    for (int i = 0; i < 20; ++i) {
      player->On_Drag(Gesture{dx / 20, Vec2(540, 1500)});
      runFrames(engine, 1);
    }
    ASSERT_NEAR(std::abs(player->child->localPosition().x), player->leftRightMax, 1e-3f);
    std::vector<Vec3> points = runnerPoints();
    for (const Vec3& p : gaugePoints()) points.push_back(p);
    expectInFrame(points, dx < 0 ? "at the left limit" : "at the right limit");
  }
}

TEST_P(Framing, TheRunnerStaysInFrameThroughTheClimbTheFlyAroundAndTheX2Finale) {
  ASSERT_NE(player, nullptr);
  start();
  climbAndFlyAround();
  if (HasFailure()) return;
  playFinale(&Player::Path_2xfun, "the x2 finale");
}

TEST_P(Framing, TheX5FinaleKeepsTheRunnerInFrameAndTheHorizonLevel) {
  ASSERT_NE(player, nullptr);
  start();
  climbAndFlyAround();
  if (HasFailure()) return;
  playFinale(&Player::Path_5xfun, "the x5 finale");
}

// Whether a point stands on an active walkway: over its top, within its width and length.
bool onWalkway(Scene& scene, const Vec3& feet) {
  for (MeshRenderer* m : scene.findObjectsOfType<MeshRenderer>()) {
    if (m->gameObject().name() != "Walkway") continue;
    const Transform& t = m->transform();
    const Vec3 local = t.inverseTransformPoint(feet) - m->offset;
    const Vec3 half = m->size * 0.5f;
    if (std::abs(local.x) <= half.x && std::abs(local.z) <= half.z && std::abs(local.y - half.y) < 0.15f) return true;
  }
  return false;
}

TEST_P(Framing, AfterAnOrdinaryLandingTheRunnerAndItsPartnerWalkOffOnAWalkway) {
  ASSERT_NE(player, nullptr);
  start();
  ASSERT_NO_FATAL_FAILURE(onTheLastStraight(37, 40));  // stair 9
  int frames = 0;
  while (!player->onnd && frames++ < 900) runFrames(engine, 1);
  ASSERT_TRUE(player->onnd) << "the walk-off never started";
  ASSERT_TRUE(player->Partner);
  const Vec3 start = player->child->position();
  for (frames = 0; frames < 3 * 60; ++frames) {
    runFrames(engine, 1);
    EXPECT_TRUE(onWalkway(engine.scene(), player->child->position())) << "the runner walks on air " << frames << " frames into the walk";
    if (frames > 60) {
      EXPECT_TRUE(onWalkway(engine.scene(), player->Partner->transform().position())) << "the partner walks on air " << frames << " frames into the walk";
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(glm::length(player->child->position() - start), 3.0f) << "the runner walked";
}

// A level of each world (their finish areas differ in looks only).
INSTANTIATE_TEST_SUITE_P(Worlds, Framing, ::testing::Values(1, 9, 17), [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace bd::testing
