/*
 * Builds objects singly or from templates, links their transforms into a tree, runs their
 * components' hooks and takes them out of the scene again. A change of an object's own flag or
 * parent goes through updateActive to applyActive, which settles the flags of the whole branch
 * before any hook runs. Starts wait in toStart_ for runStarts, and runUpdates passes over what has
 * not started. Destruction is staged: destroy queues a handle, flushDestroyed runs the hooks and
 * unlinks what is due, and memory goes in batches on later calls. Hooks can re-enter much of this,
 * so several scratch lists work as stacks and loops go by index.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/src/object_blocks.h"

namespace bd {

namespace {
// Objects whose memory is released in a frame, once they have left the scene: a level's goes in
// a dozen or so frames after the one that builds the next.
constexpr size_t kReleasedPerFrame = 192;
}  // namespace

// ---- Transform ----------------------------------------------------------------------------------

Handle Transform::handle() const { return owner_->handle(); }

// Scale applies first, then rotation, then translation. Asking the parent for its matrix refreshes
// a stale chain from the top down. A local position of (1,0,0) under an unrotated parent at
// (5,0,0) with scale 2 lands at x = 5 + 2 * 1 = 7.
void Transform::updateWorld() const {
  const Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  world_ = parent_ ? parent_->localToWorld() * m : m;
  // Composed from quaternions and not read back from world_, which can be sheared when a parent is
  // scaled unevenly.
  worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
  worldDirty_ = false;
  // The inverse is only marked stale; worldToLocal computes it when somebody asks.
  inverseDirty_ = true;
}

const Mat4& Transform::localToWorld() const {
  if (worldDirty_) updateWorld();
  return world_;
}

const Mat4& Transform::worldToLocal() const {
  // This check comes first because updateWorld is what marks the inverse stale; the other way
  // round, a moved object would hand out the inverse of its old matrix.
  if (worldDirty_) updateWorld();
  if (inverseDirty_) {
    worldInverse_ = glm::inverse(world_);
    inverseDirty_ = false;
  }
  return worldInverse_;
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }

// An object's own rotation and scale do not move its origin, so the parent's matrix is enough and
// the own cache is left alone.
Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (worldDirty_) updateWorld();
  return worldRotation_;
}

// Multiplies scales axis by axis and ignores the rotations between them. With a parent scaled
// (2,1,1) and a child turned 90 degrees about z this still gives (2,1,1), although it is the
// child's y axis that is stretched.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& w) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(w) : w); }

void Transform::setRotation(const Quat& q) {
  // The rotation that, applied after the parent's, gives q again: parent * (inverse(parent) * q) =
  // q.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
  invalidateWorld();
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const {
  // A root reports 0, the same as a first child.
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The walk begins at this transform, so an object counts as a child of itself; setParent relies on
// that to refuse an object as its own parent.
bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

// Goes down one level per name: "arm/hand" looks for a child "arm", then for "hand" among its
// children. An empty path gives this transform itself. The first child with a matching name is
// taken without backtracking, so a second "arm" is not tried when the first has no "hand".
Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  if (newParent && newParent->isChildOf(*this)) {
    logLine("cannot put '" + owner_->name() + "' under its own descendant '" + newParent->gameObject().name() + "'");
    return;
  }
  // Both are copied before the links change, since they are computed through the old parent.
  const Mat4 world = localToWorld();
  const Quat worldRotation = rotation();
  invalidateWorld();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  // The same counter rises when objects are built, renamed, switched, destroyed or given
  // components, so one number covers all these changes.
  ++owner_->scene().hierarchyVersion_;
  // Without keepWorldPose the local values stay as they are and the object takes its place
  // relative to the new parent.
  if (keepWorldPose) {
    setPosition(Vec3(world[3]));
    setRotation(worldRotation);
    // Each own axis keeps its world length: measure it in the new parent's space, which may be
    // stretched along other axes than ours.
    const glm::mat3 local = parent_ ? glm::mat3(glm::inverse(parent_->localToWorld())) * glm::mat3(world) : glm::mat3(world);
    // An object of world scale 2 put under a parent of scale 4 measures 2 / 4 = 0.5 here, and 4 *
    // 0.5 gives 2 again. A length has no sign, so a mirrored axis takes its sign from the old
    // local scale.
    for (int i = 0; i < 3; ++i) {
      const float length = glm::length(local[i]);
      localScale_[i] = localScale_[i] < 0 ? -length : length;
    }
  }
  // The scale was written straight to its field after setRotation had invalidated, so what is
  // cached has to be dropped once more.
  invalidateWorld();
  // Last, because this can run onEnable or onDisable hooks, which should see the finished links
  // and pose.
  owner_->scene().updateActive(*owner_);
}

// ---- Components ---------------------------------------------------------------------------------

Component::~Component() = default;
bool Component::isActiveAndEnabled() const { return owner_ && owner_->activeInHierarchy(); }
std::string Component::typeName() const {
  const TypeInfo* t = typeInfo();
  return t ? t->name : std::string("Component");
}

Behaviour::~Behaviour() {
  // removeDying retires components before their memory goes, so this is for a behaviour freed by
  // another route: it must leave the scene's lists before its storage is gone.
  if (owner_ && !retired_) scene().retire(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && Component::isActiveAndEnabled(); }

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an object that is not live or not active only the flag is kept; enableComponent reads it
  // when the object is switched on.
  if (!owner_ || !owner_->live_ || !owner_->activeInHierarchy()) return;
  if (on)
    scene().enableComponent(*this);
  else
    scene().disableComponent(*this);
}

void Behaviour::startSequence(Sequence sequence) { engine().sequences().start(*this, std::move(sequence)); }
void Behaviour::stopAllSequences() { engine().sequences().stopAll(*this); }

// ---- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

// Room for the component and child lists comes from the caller, while the pose is left to
// buildNode. The node is kept by address: the pooling code uses it to tell which template an
// object came from and whether it still has that shape.
GameObject::GameObject(Scene& scene, const TemplateNode& node, ObjectBlock& block, Components::allocator_type componentRoom,
                       Transform::Children::allocator_type childRoom)
    : scene_(&scene),
      name_(node.name),
      tag_(node.tag),
      transform_(*this, childRoom),
      components_(componentRoom),
      block_(&block),
      activeSelf_(node.active),
      node_(&node) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string_view n) {
  name_.assign(n.data(), n.size());
  ++scene_->hierarchyVersion_;
}

// Under an inactive parent only the own flag flips: updateActive finds the effective state
// unchanged and no hook runs.
void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (live_) engine().trace().active(*this, on);
  scene_->updateActive(*this);
}

// On a live, active object onCreate and onEnable run before this returns. An object still being
// built is not live, so its components wait for goLive. The reference stays good after the move
// because ownership moves, not the component.
Component& GameObject::attach(ComponentPtr component) {
  Component& c = *component;
  c.owner_ = this;
  components_.push_back(std::move(component));
  ++scene_->hierarchyVersion_;
  if (auto* b = c.asBehaviour()) scene_->registerBehaviour(*b);
  if (live_ && activeInHierarchy_) scene_->enableComponent(c);
  return c;
}

Component* GameObject::getComponentByType(const TypeInfo& type) const {
  // The first match in the order of attaching wins; components without type information are passed
  // over.
  for (auto& c : components_)
    if (const TypeInfo* t = c->typeInfo(); t && t->isA(type)) return c.get();
  return nullptr;
}

// ---- Instances ----------------------------------------------------------------------------------

Mat4 TemplateNode::worldIn(const Mat4& parentWorld, bool isRoot) const {
  // A root's rotation is normalised, as setRotation does when placing it, while a child's is used
  // as the template has it, just as buildNode copies it.
  const Quat placed = isRoot ? glm::normalize(rotation) : rotation;
  return parentWorld * (glm::translate(Mat4(1.0f), position) * glm::mat4_cast(placed) * glm::scale(Mat4(1.0f), scale));
}

// The path starts below the root, so it does not name the root; an empty path gives the root
// itself.
GameObject* InstanceContext::find(std::string_view path) const {
  if (!root_) return nullptr;
  Transform* t = root_->transform().find(path);
  return t ? &t->gameObject() : nullptr;
}

// ---- Scene --------------------------------------------------------------------------------------

Scene::Scene(Engine& engine) : engine_(&engine) {
  // The components of a few instances being built at once, without growing while a level plays.
  specScratch_.reserve(64);
  // Room for the burst pieces, texts and tiles a level has going at once, for the same reason.
  pendingDestroy_.reserve(256);
  flushScratch_.reserve(256);
  leaving_.reserve(256);
}

Scene::~Scene() { clearAll(); }

// A hook that throws is logged and the caller's loop goes on, so one failing component does not
// keep the others from their hooks. Only exceptions derived from std::exception are held here.
template <class F>
void Scene::guarded(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    reportHookError(c, hook, e);
  }
}

void Scene::reportHookError(const Component& c, const char* hook, const std::exception& e) const {
  logLine("error in " + c.typeName() + " on '" + c.gameObject().name() + "' during " + hook + ": " + e.what());
}

GameObject& Scene::createObject(std::string_view name, Transform* parent) {
  ++hierarchyVersion_;
  if (spareObjects_.empty()) {
    objects_.push_back(ObjectPtr(new GameObject(*this, std::string(name))));
  } else {
    objects_.push_back(std::move(spareObjects_.back()));
    spareObjects_.pop_back();
    // Assigning into the spare's existing string reuses its capacity.
    objects_.back()->setName(name);
  }
  GameObject& o = *objects_.back();
  // Marks the object for keepPlainObject, which can take it back as a spare once it dies.
  o.recyclable_ = true;
  if (parent) {
    // Linked directly and not through setParent: a fresh object has no old parent, no pose to keep
    // and no components whose hooks would have to run.
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
  }
  o.live_ = true;
  o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  return o;
}

GameObject& Scene::buildTree(const TemplateNode& root, std::vector<std::pair<const ComponentSpec*, Component*>>& specs) {
  ObjectBlocks blocks(root, placeSizes_);
  return buildNode(root, nullptr, specs, blocks);
}

// Appends the object first, then its components' specs, then its children, depth first. An
// instance therefore lies in objects_ as one run with the root in front, which keepInstance checks
// before pooling it and reuseInstance reproduces.
GameObject& Scene::buildNode(const TemplateNode& node, Transform* parent,
                             std::vector<std::pair<const ComponentSpec*, Component*>>& specs, ObjectBlocks& blocks) {
  ++hierarchyVersion_;
  const ObjectBlocks::Place place = blocks.take(node);
  objects_.push_back(ObjectPtr(::new (place.object) GameObject(*this, node, *place.block, RoomAllocator(place.components, place.componentRoom),
                                                               RoomAllocator(place.children, place.childRoom))));
  GameObject& o = *objects_.back();
  o.transform_.localPosition_ = node.position;
  o.transform_.localRotation_ = node.rotation;
  o.transform_.localScale_ = node.scale;
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
  }
  // Reserved up front, so that attaching does not regrow the list; the child list gets the same
  // below, before the recursion links into it.
  o.components_.reserve(place.componentRoom);
  char* componentPlace = place.componentPlaces;
  for (const ComponentSpec& spec : node.components) {
    // A spec without create makes no component. The pooling code skips such specs too, which keeps
    // the component list in step with the specs.
    if (!spec.create) continue;
    ComponentPtr made;
    // Placed components are built one after another in the room taken for this node, and the
    // cursor moves on by each one's room. The others get their own allocation from create and
    // leave the cursor where it is.
    if (ObjectBlocks::placed(spec)) {
      made.reset(&ObjectBlocks::build(spec, componentPlace));
      componentPlace += ObjectBlocks::placedRoom(spec);
    } else {
      made = spec.create();
    }
    Component& c = o.attach(std::move(made));
    specs.emplace_back(&spec, &c);
  }
  o.transform_.children_.reserve(place.childRoom);
  for (const TemplateNode& child : node.children) buildNode(child, &o.transform_, specs, blocks);
  return o;
}

GameObject& Scene::instantiate(const Template& t, Transform* parent) {
  if (!parent) return instantiate(t, t.root.position, t.root.rotation);
  // The other overload takes a world pose, so the root's template pose is read as local to the
  // parent: a root at (0,1,0) under an unturned, unscaled parent at (10,0,0) is placed at
  // (10,1,0).
  return instantiate(t, parent->transformPoint(t.root.position), parent->rotation() * t.root.rotation, parent);
}

GameObject& Scene::instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
  // The specs of this instance are those appended from here (a configure may instantiate too).
  const size_t firstSpec = specScratch_.size();
  // Cuts the list back on every way out, an exception included. If a configure instantiates while
  // 3 specs are listed, the inner call uses the entries from 3 on and leaves 3 behind.
  struct Trim {
    std::vector<std::pair<const ComponentSpec*, Component*>>& list;
    size_t to;
    ~Trim() { list.resize(to); }
  } trim{specScratch_, firstSpec};
  InstancePool* pool = poolOf(t);
  // A reused instance appends the same objects and specs in the same order as buildTree, so the
  // steps below treat both alike.
  GameObject* reused = pool ? reuseInstance(*pool, specScratch_) : nullptr;
  GameObject& root = reused ? *reused : buildTree(t.root, specScratch_);
  if (parent) {
    // The pose is in the world; the template's scale stays the root's own.
    root.transform_.parent_ = parent;
    parent->children_.push_back(&root.transform_);
    // The parent link has to be in place already, as both setters convert the world pose through
    // it.
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
  } else {
    root.transform_.setLocalPosition(position);
    root.transform_.setLocalRotation(rotation);
  }
  InstanceContext ctx;
  ctx.root_ = &root;
  // By index and with the entry copied, since a nested instantiate can move the list's storage.
  for (size_t i = firstSpec; i < specScratch_.size(); ++i)
    if (auto [spec, component] = specScratch_[i]; spec->configure) {
      try {
        spec->configure(*component, ctx);
      } catch (const std::exception& e) {
        logLine("error setting up " + spec->type + " on '" + component->gameObject().name() + "' of '" + t.path +
                "': " + e.what());
      }
    }
  engine_->trace().instantiate(t.path);
  // After all configures, so that onCreate and onEnable meet a placed and fully configured
  // instance.
  goLive(root);
  return root;
}

void Scene::goLive(GameObject& root) {
  // Every object of the instance is live before any of its hooks run.
  Transform* p = root.transform_.parent_;
  applyActive(root, !p || p->gameObject().activeInHierarchy_, true);
}

// Lists a parent before its children. destroyNow walks the result backwards to end children first,
// and keepInstance compares it with the build order.
void Scene::collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
  out.push_back(&o);
  for (Transform* c : o.transform_.children_) collectSubtree(c->gameObject(), out);
}

void Scene::updateActive(GameObject& o) {
  Transform* p = o.transform_.parent_;
  applyActive(o, !p || p->gameObject().activeInHierarchy_);
}

void Scene::applyActive(GameObject& o, bool parentActive, bool goingLive) {
  // Every flag of the subtree changes first, so that the hooks see the whole branch in its new state.
  // The changed objects go at the end of one list that every call shares (a hook may switch objects
  // too), so that switching allocates nothing once the list has grown.
  const size_t begin = activeScratch_.size();
  markActive(o, parentActive, activeScratch_, goingLive);
  const size_t end = activeScratch_.size();
  struct Trim {
    std::vector<GameObject*>& list;
    size_t to;
    ~Trim() { list.resize(to); }
  } trim{activeScratch_, begin};
  for (size_t k = begin; k < end; ++k) {
    GameObject* g = activeScratch_[k];
    const bool now = g->activeInHierarchy_;
    // The count is taken before the hooks run: a component that a hook attaches to an active
    // object has already been enabled by attach. The second bound covers a list that became
    // shorter.
    const size_t n = g->components_.size();
    for (size_t i = 0; i < n && i < g->components_.size(); ++i) {
      if (g->activeInHierarchy_ != now || g->dying_) break;  // a hook changed it again; that call ran its hooks
      Component& c = *g->components_[i];
      if (now) {
        enableComponent(c);
      } else {
        // Sequences stop before onDisable, and also for a behaviour that is itself disabled.
        if (auto* b = c.asBehaviour()) engine_->sequences().stopAll(*b);
        disableComponent(c);
      }
    }
  }
}

// Visits the whole branch but lists only objects whose effective state flips, parents first.
// Switching on a parent whose child has its own flag off lists the parent and neither that child
// nor anything below it.
void Scene::markActive(GameObject& o, bool parentActive, std::vector<GameObject*>& changed, bool goingLive) {
  if (goingLive) o.live_ = true;
  const bool now = o.live_ && !o.dying_ && o.activeSelf_ && parentActive;
  if (now != o.activeInHierarchy_) {
    o.activeInHierarchy_ = now;
    ++hierarchyVersion_;
    changed.push_back(&o);
  }
  for (Transform* c : o.transform_.children_) markActive(c->gameObject(), now, changed, goingLive);
}

// onCreate runs once, the first time the object is active, even for a disabled behaviour; onEnable
// also needs the behaviour's own flag.
void Scene::enableComponent(Component& c) {
  if (!c.created_) {
    // Set before the call, so that a hook which switches the object off and on does not run
    // onCreate again.
    c.created_ = true;
    guarded(c, "onCreate", [&] { c.onCreate(); });
    if (!c.gameObject().activeInHierarchy_) return;
  }
  auto* b = c.asBehaviour();
  if (b && !b->enabled_) return;
  // Keeps onEnable and onDisable in pairs. An onCreate that calls setEnabled(false) and then
  // setEnabled(true) has already had its onEnable, and this stops a second one.
  if (c.enabledCalled_) return;
  c.enabledCalled_ = true;
  // A behaviour switched off and on before its start can be queued twice; runStarts skips the
  // second entry because started_ is set by then.
  if (b && !b->started_) toStart_.emplace_back(b);
  guarded(c, "onEnable", [&] { c.onEnable(); });
}

void Scene::disableComponent(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Scene::registerBehaviour(Behaviour& b) {
  // The remembered slot lets forgetBehaviour find the entry without a search.
  b.updateIndex_ = behaviours_.size();
  behaviours_.push_back(&b);
}

void Scene::forgetBehaviour(Behaviour& b) {
  if (b.updateIndex_ < behaviours_.size() && behaviours_[b.updateIndex_] == &b) {
    // Emptied and not erased: runUpdates may be walking the list, and the indices kept by the
    // others must stay right until flushDestroyed closes the gaps.
    behaviours_[b.updateIndex_] = nullptr;
    behavioursDirty_ = true;
  }
  for (auto& s : toStart_)
    if (s.get() == &b) s.reset();
}

void Scene::runStarts() {
  if (toStart_.empty()) return;
  // Behaviours queued by an onStart lie beyond this count and wait for the next call.
  const size_t count = toStart_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = toStart_[i].get();
    if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
    b->started_ = true;
    guarded(*b, "onStart", [&] { b->onStart(); });
  }
  // Keeps, in order, what is still to start: entries passed over as inactive or disabled, and
  // those queued meanwhile. Started and vanished ones drop out.
  size_t out = 0;
  for (size_t i = 0; i < toStart_.size(); ++i) {
    Behaviour* b = toStart_[i].get();
    if (b && !b->started_) toStart_[out++] = toStart_[i];
  }
  toStart_.resize(out);
}

void Scene::runUpdates() {
  // Behaviours registered during the pass wait for the next one. The flags are read at each turn,
  // so one that is switched off earlier in the pass is skipped at once.
  const size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || !b->started_ || !b->enabled_ || !b->owner_->activeInHierarchy_) continue;
    try {
      b->onUpdate();
    } catch (const std::exception& e) {
      reportHookError(*b, "onUpdate", e);
    }
  }
}

// Nothing dies here: at time 10 a delay of 0.5 queues the object for 10.5, and zero or less makes
// it due at the next flush. The entry holds a handle, so it lapses if the object goes some other
// way first.
void Scene::destroy(GameObject& o, float delay) {
  const double at = engine_->clock().time() + (delay > 0 ? static_cast<double>(delay) : 0.0);
  if (delay <= 0) o.destroyPending_ = true;
  pendingDestroy_.push_back(PendingDestroy{o.handle(), at});
}

void Scene::keepAcrossSceneLoads(GameObject& o) {
  // clearForSceneLoad looks at persistent_ on roots only; left under a parent, the object would go
  // with that parent.
  if (o.transform_.parent_) o.transform_.setParent(nullptr, true);
  o.persistent_ = true;
}

void Scene::flushDestroyed() {
  // Comes before the destroying, so what leaves the scene in this call keeps its memory until a
  // later one.
  releaseLeaving(kReleasedPerFrame);
  if (!pendingDestroy_.empty()) {
    // The slack lets through an entry whose due time rounding has put just past the clock.
    const double now = engine_->clock().time() + 1e-7;
    flushScratch_.clear();
    size_t out = 0;
    // Due objects are collected and the queue is closed up before any hook runs. Hooks can call
    // destroy, and those new entries then wait for the next flush.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
      PendingDestroy& p = pendingDestroy_[i];
      if (!handles::alive(p.object)) continue;
      if (p.at <= now) {
        GameObject* o = findByHandle(p.object);
        if (o) flushScratch_.push_back(o);
      } else {
        pendingDestroy_[out++] = p;
      }
    }
    pendingDestroy_.resize(out);
    for (GameObject* o : flushScratch_) {
      // An earlier entry may have taken it already (a parent, or a second destroy).
      if (o->dying_) continue;
      destroyNow(*o);
    }
    if (!flushScratch_.empty()) removeDying();
  }
  if (behavioursDirty_) {
    // Closes the gaps left by forgetBehaviour and renumbers: slots a, empty, c become a, c, and
    // c's index goes from 2 to 1.
    size_t out = 0;
    for (Behaviour* b : behaviours_)
      if (b) {
        b->updateIndex_ = out;
        behaviours_[out++] = b;
      }
    behaviours_.resize(out);
    behavioursDirty_ = false;
  }
}

GameObject* Scene::findByHandle(Handle h) const {
  for (auto& o : objects_)
    if (o->handle() == h) return o.get();
  return nullptr;
}

// Runs the hooks and marks the branch, but leaves its objects in objects_; the callers follow with
// removeDying, once for a whole batch.
void Scene::destroyNow(GameObject& o) {
  ++hierarchyVersion_;
  // This object's subtree is the range appended here; hooks may destroy, build or switch others.
  const size_t first = subtreeScratch_.size();
  struct Trim {
    std::vector<GameObject*>& list;
    size_t to;
    ~Trim() { list.resize(to); }
  } trim{subtreeScratch_, first};
  collectSubtree(o, subtreeScratch_);
  engine_->trace().destroy(o);
  // Children before their parents.
  for (size_t k = subtreeScratch_.size(); k-- > first;) {
    GameObject* g = subtreeScratch_[k];
    if (g->dying_) continue;
    // Set before the hooks, since markActive counts a dying object as inactive and so no hook can
    // switch it on again.
    g->dying_ = true;
    // By index: a hook may add components.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component& c = *g->components_[i];
      if (auto* b = c.asBehaviour()) engine_->sequences().stopAll(*b);
      disableComponent(c);
    }
    // A second pass, so that all components of the object have been disabled before the first
    // onDestroy. A component that never had onCreate gets no onDestroy.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component& c = *g->components_[i];
      if (c.created_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    }
    g->activeInHierarchy_ = false;
  }
  // Only the top is unlinked. Links inside the branch stay, because instanceIntact needs them to
  // recognise a whole instance.
  if (Transform* p = o.transform_.parent_) {
    auto& s = p->children_;
    s.erase(std::remove(s.begin(), s.end(), &o.transform_), s.end());
    o.transform_.parent_ = nullptr;
    o.transform_.invalidateWorld();
  }
}

void Scene::removeDying() {
  // Objects before the first that dies stay where they are: a frame that ends a few pieces looks
  // at the newest objects only.
  size_t first = 0;
  while (first < objects_.size() && !objects_[first]->dying_) ++first;
  // A hook may have moved a dying object under a survivor, or a survivor under a dying object:
  // unlink them so that no survivor keeps a pointer into what goes.
  for (size_t i = first; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (!o->dying_) continue;
    Transform& t = o->transform_;
    if (t.parent_ && !t.parent_->owner_->dying_) {
      auto& s = t.parent_->children_;
      s.erase(std::remove(s.begin(), s.end(), &t), s.end());
    }
    for (Transform* c : t.children_)
      if (!c->owner_->dying_) {
        c->parent_ = nullptr;
        c->invalidateWorld();
      }
  }
  // Goes first because it moves reusable objects out and leaves empty slots, which the loops below
  // skip.
  recycleDying(first);
  // What their destructors would do to the rest of the scene happens now, in the order they would
  // have run: each component's, then each object's. Only their memory is left for later frames.
  for (size_t i = first; i < objects_.size(); ++i)
    if (GameObject* o = objects_[i].get(); o && o->dying_)
      for (auto& c : o->components_) {
        retire(*c);
        c->releaseHandle();
      }
  size_t kept = first;
  for (size_t i = first; i < objects_.size(); ++i) {
    ObjectPtr& o = objects_[i];
    if (!o) continue;
    if (o->dying_) {
      o->releaseHandle();
      leaving_.push_back(std::move(o));
    } else {
      // Survivors keep their order, on which pooling depends: an instance's objects must go on
      // following each other.
      objects_[kept++] = std::move(o);
    }
  }
  objects_.resize(kept);
  ++hierarchyVersion_;
}

void Scene::retire(Component& c) {
  if (Behaviour* b = c.asBehaviour()) {
    engine_->sequences().stopAll(*b);
    forgetBehaviour(*b);
  }
  // Tells the destructor, which may run several frames later, that the scene has already let go of
  // this component.
  c.retired_ = true;
}

void Scene::releaseLeaving(size_t count) {
  if (leaving_.empty()) return;
  // However fast things are destroyed, what waits stays a few frames' worth.
  count = std::max(count, (leaving_.size() - leavingFrom_) / 8);
  const size_t end = std::min(leaving_.size(), leavingFrom_ + count);
  for (; leavingFrom_ < end; ++leavingFrom_) leaving_[leavingFrom_].reset();
  // The list is emptied only once its end is reached; until then leavingFrom_ moves along, which
  // saves shifting the rest forward each time.
  if (leavingFrom_ == leaving_.size()) {
    leaving_.clear();
    leavingFrom_ = 0;
  }
}

void Scene::reserveListsFor(size_t objects, size_t components, size_t behaviours) {
  // Counted on top of the present sizes, so the room is for additions to what is already there.
  objects_.reserve(objects_.size() + objects);
  leaving_.reserve(leaving_.size() + objects);
  behaviours_.reserve(behaviours_.size() + behaviours);
  toStart_.reserve(toStart_.size() + behaviours);
  handles::reserve(objects + components);
}

void Scene::clearForSceneLoad() {
  // Collected before anything is destroyed, as hooks may add to objects_ during the walk.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->persistent_) roots.push_back(o.get());
  for (GameObject* r : roots)
    if (!r->dying_) destroyNow(*r);
  removeDying();
  // Delayed destroys of the objects that stay still stand.
  pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                       [](const PendingDestroy& p) { return !handles::alive(p.object); }),
                        pendingDestroy_.end());
  // Also closes the gaps that the removed behaviours left in the update list.
  flushDestroyed();
}

// Unlike a scene load, this takes persistent roots too and leaves no memory waiting for later
// frames. The behaviour lists are cleared last, so destructors run by the steps before can still
// look into them.
void Scene::clearAll() {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent_) roots.push_back(o.get());
  for (GameObject* r : roots)
    if (!r->dying_) destroyNow(*r);
  removeDying();
  releaseLeaving(leaving_.size());
  pendingDestroy_.clear();
  pools_.clear();
  componentSpares_.clear();
  spareObjects_.clear();
  behaviours_.clear();
  toStart_.clear();
}

// Objects that are inactive or still being built are not found; among equal names the first in
// objects_ wins.
GameObject* Scene::find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->live_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
  return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->live_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  findGameObjectsWithTag(tag, out);
  return out;
}

// Appends without clearing, so a caller can reuse one list or gather several tags in it.
void Scene::findGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  for (auto& o : objects_)
    if (o->live_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
}

Component* Scene::findObjectOfType(const TypeInfo& type) const {
  for (auto& o : objects_)
    if (o->live_ && o->activeInHierarchy_)
      if (Component* c = o->getComponentByType(type)) return c;
  return nullptr;
}

// Unlike the finds above this does not filter, so inactive objects are included.
std::vector<GameObject*> Scene::allObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

}  // namespace bd
