#pragma once
// The scene object model: game objects with a transform and ordered components, behaviours with
// lifecycle hooks, templates to instantiate, and the scene that owns them all.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/arena.h"
#include "platform/core/cast.h"
#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace bd {

class Engine;
class Scene;
class GameObject;
class Component;
class Behaviour;
class Collider;
class Collider2D;
class Sequence;
struct TypeInfo;
struct TemplateNode;
struct ObjectBlock;
struct ObjectPlaceSize;
class ObjectBlocks;

// Ends a component as it was made: freed when it has its own allocation, only destroyed when it
// sits in its object's block (which goes with the block's last object). Heap components made with
// make_unique convert to it.
struct ComponentDeleter {
  ComponentDeleter() = default;
  template <class T>
  ComponentDeleter(const std::default_delete<T>&) {}
  void operator()(Component* c) const;
};
using ComponentPtr = std::unique_ptr<Component, ComponentDeleter>;

// An allocator for an object's own lists (its children, its components): the first allocation that
// fits takes the room kept for that list beside the object in its instance's block, so building an
// instance allocates once for all its objects; a list that outgrows its room moves to the heap.
template <class T>
class RoomAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  RoomAllocator() = default;
  RoomAllocator(T* room, size_t size) : room_(room), size_(static_cast<uint32_t>(size)) {}
  template <class U>
  RoomAllocator(const RoomAllocator<U>&) {}
  // A copied list has its own memory: the room belongs to one list only.
  RoomAllocator select_on_container_copy_construction() const { return {}; }

  T* allocate(size_t n) {
    if (room_ && !taken_ && n <= size_) {
      taken_ = true;
      return room_;
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (p == room_) {
      taken_ = false;
      return;
    }
    std::allocator<T>().deallocate(p, n);
  }
  bool operator==(const RoomAllocator& o) const { return room_ == o.room_; }

 private:
  T* room_ = nullptr;
  uint32_t size_ = 0;
  bool taken_ = false;
};

class Transform {
 public:
  using Children = std::vector<Transform*, RoomAllocator<Transform*>>;
  explicit Transform(GameObject& owner, Children::allocator_type room = {}) : owner_(&owner), children_(room) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Handle handle() const;

  // Local pose, relative to the parent.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    invalidateWorld();
  }
  void setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    invalidateWorld();
  }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    invalidateWorld();
  }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(const Vec3& e) { setLocalRotation(quatFromEuler(e)); }

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  Vec3 lossyScale() const;
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  void setEulerAngles(const Vec3& world) { setRotation(quatFromEuler(world)); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  const Mat4& localToWorld() const;
  const Mat4& worldToLocal() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;  // null when out of range
  const Children& children() const { return children_; }
  // Room for this many children, for an object about to get them (a burst's pieces).
  void reserveChildren(size_t count) { children_.reserve(count); }
  int siblingIndex() const;
  bool isChildOf(const Transform& ancestor) const;
  // Re-parents (null: to the scene root). With keepWorldPose the world position, rotation and
  // (as far as a scale can express it) size stay where they are.
  void setParent(Transform* newParent, bool keepWorldPose = true);
  Transform* find(std::string_view pathFromHere) const;  // "a/b/c" by child names

 private:
  friend class Scene;
  // The world pose is kept until the local pose of this transform or of one above it changes, or
  // its parent does. A dirty transform's descendants are all dirty too, so marking stops there.
  void invalidateWorld() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* c : children_) c->invalidateWorld();
  }
  void updateWorld() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  Children children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1.0f};
  // Next to the local pose, so that a behaviour moving its object touches one cache line.
  mutable bool worldDirty_ = true;
  mutable bool inverseDirty_ = true;
  mutable Mat4 world_{1.0f};
  mutable Mat4 worldInverse_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
};

class Component : public Object {
 public:
  ~Component() override;
  GameObject& gameObject() const { return *owner_; }
  // Null until the component is attached to an object.
  const GameObject* owner() const { return owner_; }
  Transform& transform() const;
  Engine& engine() const;
  Scene& scene() const;
  // The registered type of this component (content name, fields, operations); null for types
  // that were never described.
  virtual const TypeInfo* typeInfo() const { return nullptr; }
  std::string typeName() const;

  // Whether the component takes part: its object active in the hierarchy and, for behaviours,
  // enabled.
  virtual bool isActiveAndEnabled() const;
  // This component as a behaviour, or null: a flag, since the scene asks for every component it
  // attaches, enables and destroys.
  Behaviour* asBehaviour();

  // Lifecycle hooks, all optional.
  virtual void onCreate() {}   // once, when its object is first active
  virtual void onEnable() {}   // each time it starts taking part
  virtual void onDisable() {}  // each time it stops taking part
  virtual void onDestroy() {}  // once, before it goes (only if onCreate ran)
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onTriggerStay2D(Collider2D&) {}

 protected:
  Component() = default;

 private:
  friend class Scene;
  friend class GameObject;
  friend class Behaviour;
  friend class ObjectBlocks;
  friend struct ComponentDeleter;
  GameObject* owner_ = nullptr;
  bool created_ = false;
  bool enabledCalled_ = false;  // onEnable delivered and not yet matched by onDisable
  bool behaviour_ = false;
  bool retired_ = false;  // gone from the scene; only its memory is left to free
  // The bytes of its place in its object's block, or 0 when it has its own allocation.
  uint32_t placedBytes_ = 0;
};

class Behaviour : public Component {
 public:
  Behaviour() { behaviour_ = true; }
  ~Behaviour() override;
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const override;

  virtual void onStart() {}
  virtual void onUpdate() {}

  // Timed sequences owned by this behaviour: they end silently when it is destroyed, when its
  // object goes inactive, or on stopAllSequences. Disabling the behaviour does not stop them.
  void startSequence(Sequence sequence);
  void stopAllSequences();

 private:
  friend class Scene;
  bool enabled_ = true;
  bool started_ = false;
  size_t updateIndex_ = SIZE_MAX;
};

inline Behaviour* Component::asBehaviour() { return behaviour_ ? static_cast<Behaviour*>(this) : nullptr; }

class GameObject : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string_view n);
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  // Destroy requested; the object is still usable until the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    // A described type made with no arguments may come from the scene's recycled components.
    if constexpr (sizeof...(Args) == 0 && requires { T::staticType(); })
      if (ComponentPtr spare = takeSpareComponent(T::staticType())) {
        T& ref = static_cast<T&>(*spare);
        attach(std::move(spare));
        return ref;
      }
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  // Adds an already constructed component (content loading builds them by type name).
  Component& attach(ComponentPtr component);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(*c)) return t;
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(*c)) out.push_back(t);
  }
  // This object's and its descendants' components of type T; inactive ones only when asked.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    forEachComponentInChildren<T>(includeInactive, [&](T& c) { out.push_back(&c); });
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    forEachComponentInChildren<T>(includeInactive, [&](T& c) {
      if (!found) found = &c;
    });
    return found;
  }
  // Calls f(T&) for each of them, in the order getComponentsInChildren lists them, without a list.
  template <class T, class F>
  void forEachComponentInChildren(bool includeInactive, F&& f) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = componentAs<T>(*c)) f(*t);
    for (Transform* c : transform_.children()) c->gameObject().forEachComponentInChildren<T>(includeInactive, f);
  }
  Component* getComponentByType(const TypeInfo& type) const;
  using Components = std::vector<ComponentPtr, RoomAllocator<ComponentPtr>>;
  const Components& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Behaviour;
  friend struct ObjectDeleter;
  template <class T>
  static T* componentAs(Component& c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Behaviour>)
      return c.asBehaviour();
    else
      return castOrNull<T>(c);
  }
  void refreshActive(bool parentActive);
  ComponentPtr takeSpareComponent(const TypeInfo& type);
  // One of an instance's objects, in its block with the room for its lists.
  GameObject(Scene& scene, const TemplateNode& node, ObjectBlock& block, Components::allocator_type componentRoom,
             Transform::Children::allocator_type childRoom);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  Components components_;
  ObjectBlock* block_ = nullptr;  // the block it was built in, or null when it has its own allocation
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the object enters the live scene
  bool live_ = false;               // hooks may run (false while an instance is being built)
  bool destroyPending_ = false;
  bool dying_ = false;
  bool persistent_ = false;
  // Recycling: the template node an instance's object was built from, and whether a plain object
  // made by createObject may be kept for reuse once destroyed.
  const TemplateNode* node_ = nullptr;
  bool recyclable_ = false;
};

// ---- Templates: immutable descriptions of object trees ------------------------------------------

class InstanceContext;

// What building a component inside its object's block takes: the room and a constructor that
// makes the component there.
struct ComponentPlacement {
  size_t size = 0;
  size_t align = 0;
  std::function<Component*(void* at)> construct;  // empty: the component is made by create
};

struct ComponentSpec {
  std::string type;  // for messages and dumps
  std::function<std::unique_ptr<Component>()> create;
  // Sets the component's fields once every object of the instance exists, so that references
  // inside the template resolve to the new objects.
  std::function<void(Component&, InstanceContext&)> configure;
  // With it an instance's component is built in the instance's block instead of on its own (a
  // level has thousands); create is still what makes one alone.
  ComponentPlacement placement{};
};

struct TemplateNode {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};  // made once from the content's angles, not at every instance
  Vec3 scale{1.0f};
  // In the arena of a template read from content, which makes a level's thousands of lists in a few
  // blocks; on the heap for a template made in code.
  ArenaVector<ComponentSpec> components;
  ArenaVector<TemplateNode> children;
  TemplateNode() = default;
  explicit TemplateNode(const ArenaAllocator<std::byte>& in) : components(in), children(in) {}
  // Its world matrix in an instance placed at the template's own pose, below its parent's world:
  // the root's rotation normalised, as the scene places an instance.
  Mat4 worldIn(const Mat4& parentWorld, bool isRoot) const;
};

struct Template {
  std::string path;  // resource path, or a name for templates built in code
  TemplateNode root;
  // What the components' configure functions read (content's prepared objects): kept with the
  // template, so that each function holds a plain pointer and is made without an allocation.
  std::shared_ptr<const void> data;
};
using TemplatePtr = std::shared_ptr<const Template>;

// The objects of one instance, by their path from the instance root ("" is the root, "a/b" a
// grandchild by names).
class InstanceContext {
 public:
  GameObject* root() const { return root_; }
  GameObject* find(std::string_view path) const;

 private:
  friend class Scene;
  GameObject* root_ = nullptr;
};

// ---- The scene --------------------------------------------------------------------------------

// Ends an object as it was made: alone, or as one of its block, which goes with its last object.
struct ObjectDeleter {
  void operator()(GameObject* o) const;
};
using ObjectPtr = std::unique_ptr<GameObject, ObjectDeleter>;

class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }

  GameObject& createObject(std::string_view name, Transform* parent = nullptr);
  // Builds the template's objects at a world position and rotation (under parent, if given; the
  // root keeps the template's own scale as its local scale). Hooks of active objects run during
  // the call (onCreate, onEnable); onStart on the next frame.
  GameObject& instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                          Transform* parent = nullptr);
  // At the template's own position and rotation, taken relative to the parent if there is one.
  GameObject& instantiate(const Template& t, Transform* parent = nullptr);

  // Takes effect at the end of the frame in which the delay (game seconds) has run out.
  void destroy(GameObject& o, float delay = 0.0f);

  // A template given a pool keeps its destroyed instances (objects, components and structure) and
  // makes later instances of them, fresh in every field, so that instantiating it allocates nothing
  // once warm. The pool is filled to `count` spares now and grows whenever more instances of the
  // template are alive at once than it kept. Plain objects from createObject and their described
  // components are recycled the same way, without a pool to ask for. `rootChildRoom` gives each
  // spare's root room for that many children made in play (a burst's pieces), so that even an
  // instance's first life grows no list.
  void reserveInstances(const TemplatePtr& t, int count, size_t rootChildRoom = 0);
  size_t spareInstances(const Template& t) const;
  // Keeps at least `count` plain objects and `count` components of the type ready for createObject
  // and addComponent (the pieces that bursts spawn, for instance).
  void reservePlainObjects(int count, const TypeInfo& component);
  void keepAcrossSceneLoads(GameObject& o);
  // Keeps as much memory ready, already touched, as this instance's objects take, for the next
  // instance of its size: a level is built while the one it replaces still lives, and its objects
  // would otherwise bring fresh pages in during the build frame. For a frame with time to spare.
  void keepRoomFor(GameObject& instance);

  // Finding: active objects only.
  template <class T>
  T* findObjectOfType() const {
    for (auto& o : objects_)
      if (o->activeInHierarchy_ && o->live_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType() const {
    std::vector<T*> out;
    findObjectsOfType(out);
    return out;
  }
  // The same into a vector the caller keeps (cleared first), so a walk every frame allocates nothing.
  template <class T>
  void findObjectsOfType(std::vector<T*>& out) const {
    out.clear();
    for (auto& o : objects_)
      if (o->activeInHierarchy_ && o->live_) o->getComponents<T>(out);
  }
  GameObject* find(std::string_view name) const;
  std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
  void findGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;  // appends
  GameObject* findWithTag(std::string_view tag) const;
  // The first component T of an active object with the tag (allocates nothing).
  template <class T>
  T* findObjectOfTypeWithTag(std::string_view tag) const {
    for (auto& o : objects_)
      if (o->live_ && o->activeInHierarchy_ && o->tag_ == tag)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  Component* findObjectOfType(const TypeInfo& type) const;

  // Every object, in creation order (inactive ones included).
  std::vector<GameObject*> allObjects() const;
  size_t objectCount() const { return objects_.size(); }
  // The object at a place of the creation order (inactive ones included), index < objectCount().
  GameObject& object(size_t index) const { return *objects_[index]; }
  // Changes whenever an object is created, destroyed, renamed, re-parented, given a component or
  // changes its active state in the hierarchy: what a walk of the hierarchy found stays true until then.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }

  // Frame steps, driven by the engine.
  void runStarts();
  void runUpdates();
  void flushDestroyed();
  // Destroys every object not kept across scene loads (at once, with hooks).
  void clearForSceneLoad();
  // Destroys everything at once, hooks included (engine shutdown).
  void clearAll();

  // Called by the frame loop when a hook throws: one line naming the component and object.
  void reportHookError(const Component& c, const char* hook, const std::exception& e) const;

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Component;
  friend class Transform;
  void updateActive(GameObject& o);
  // goingLive: the subtree is a new instance, made live on the same walk.
  void applyActive(GameObject& o, bool parentActive, bool goingLive = false);
  void markActive(GameObject& o, bool parentActive, std::vector<GameObject*>& changed, bool goingLive);
  void forgetBehaviour(Behaviour& b);
  // What a component's going does to the rest of the scene, done once: when its object leaves the
  // scene, or by its destructor if it never left.
  void retire(Component& c);
  GameObject* findByHandle(Handle h) const;
  void removeDying();
  void releaseLeaving(size_t count);
  // Room in the scene's own lists for an instance of this size built beside what lives, and for
  // what lives going (keepRoomFor).
  void reserveListsFor(size_t objects, size_t components, size_t behaviours);
  GameObject& buildNode(const TemplateNode& node, Transform* parent, std::vector<std::pair<const ComponentSpec*, Component*>>& specs,
                        ObjectBlocks& blocks);
  GameObject& buildTree(const TemplateNode& root, std::vector<std::pair<const ComponentSpec*, Component*>>& specs);
  void goLive(GameObject& o);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void registerBehaviour(Behaviour& b);
  void destroyNow(GameObject& o);
  void collectSubtree(GameObject& o, std::vector<GameObject*>& out);
  template <class F>
  void guarded(Component& c, const char* hook, F&& f);
  // Recycling (scene_pool.cpp).
  struct Spare {
    std::vector<ObjectPtr> objects;  // an instance, root first, in creation order
  };
  struct InstancePool {
    TemplatePtr source;
    std::vector<Spare> spares;  // [0, ready) hold an instance; the rest are emptied, kept for their capacity
    size_t ready = 0;
  };
  struct ComponentSpares {
    const TypeInfo* type;
    std::vector<ComponentPtr> spares;
  };
  InstancePool* poolOf(const Template& t);
  GameObject* reuseInstance(InstancePool& pool, std::vector<std::pair<const ComponentSpec*, Component*>>& specs);
  bool keepInstance(size_t at);  // the root's place in objects_
  bool instanceIntact(const GameObject& o, const TemplateNode& node) const;
  void keepPlainObject(ObjectPtr& o);
  bool renewComponents(GameObject& o);
  void renewObject(GameObject& o);
  void recycleDying(size_t first);

  Engine* engine_;
  std::vector<ObjectPtr> objects_;
  std::vector<Behaviour*> behaviours_;  // creation order; nulls left by destruction are compacted
  std::vector<Ref<Behaviour>> toStart_;
  struct PendingDestroy {
    Handle object;
    double at;  // game time at which it goes
  };
  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<GameObject*> flushScratch_;
  std::vector<GameObject*> activeScratch_;  // objects whose active state is changing (applyActive)
  // Shared by nested calls, each using the range it appended (instantiate, goLive, destroyNow).
  std::vector<GameObject*> subtreeScratch_;
  std::vector<std::pair<const ComponentSpec*, Component*>> specScratch_;
  std::vector<ObjectPlaceSize> placeSizes_;  // of the instances being built (object_blocks)
  std::vector<InstancePool> pools_;
  std::vector<ComponentSpares> componentSpares_;
  std::vector<ObjectPtr> spareObjects_;
  // Objects that have left the scene for good, their memory released a few a frame: a level's
  // thousands of destructors and frees would otherwise all fall in the frame that builds the next.
  std::vector<ObjectPtr> leaving_;
  size_t leavingFrom_ = 0;
  bool behavioursDirty_ = false;
  uint64_t hierarchyVersion_ = 0;
};

// Every behaviour reaches these in its update: inline, they cost a load each instead of calls.
inline Engine& GameObject::engine() const { return scene_->engine(); }
inline Transform& Component::transform() const { return owner_->transform(); }
inline Engine& Component::engine() const { return owner_->engine(); }
inline Scene& Component::scene() const { return owner_->scene(); }

}  // namespace bd
