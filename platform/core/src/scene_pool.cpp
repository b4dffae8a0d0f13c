// Recycling of destroyed objects: whole instances of templates that have a pool, and plain objects
// made by createObject with their described components. A recycled object gets a new handle, so
// every reference to what was destroyed reads null, and every component is destroyed and built
// again in its own storage, so it starts with exactly the fields a new one has.
#include <algorithm>
#include <typeinfo>

#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

namespace {
// Plain objects and components kept for reuse, at most (per type for components): a scene that
// once had a great many of them frees the rest.
constexpr size_t kMaxSpares = 4096;
// Room for the names given to spawned pieces ("<burst> piece <n>") without growing.
constexpr size_t kNameCapacity = 32;

bool renewable(const Component& c) {
  const TypeInfo* type = c.typeInfo();
  return type && type->renew && type->exactType && *type->exactType == typeid(c);
}
}  // namespace

Scene::InstancePool* Scene::poolOf(const Template& t) {
  for (InstancePool& p : pools_)
    if (p.source.get() == &t) return &p;
  return nullptr;
}

size_t Scene::spareInstances(const Template& t) const {
  for (const InstancePool& p : pools_)
    if (p.source.get() == &t) return p.ready;
  return 0;
}

void Scene::reserveInstances(const TemplatePtr& t, int count, size_t rootChildRoom) {
  if (!t) return;
  if (!poolOf(*t)) pools_.push_back(InstancePool{t, {}, 0});
  while (poolOf(*t)->ready < static_cast<size_t>(std::max(count, 0))) {
    // Built as an instance is, never live, and kept at once.
    const size_t firstObject = objects_.size();
    const size_t firstSpec = specScratch_.size();
    GameObject& root = buildTree(t->root, specScratch_);
    root.transform_.children_.reserve(root.transform_.children_.size() + rootChildRoom);
    specScratch_.resize(firstSpec);
    for (size_t i = firstObject; i < objects_.size(); ++i) objects_[i]->dying_ = true;
    if (!keepInstance(firstObject)) {
      // A type that cannot be made fresh in place: this template is built anew every time.
      removeDying();
      return;
    }
    objects_.resize(firstObject);
  }
}

void Scene::reservePlainObjects(int count, const TypeInfo& component) {
  if (!component.create || !component.renew) return;
  ComponentSpares* list = nullptr;
  for (ComponentSpares& s : componentSpares_)
    if (s.type == &component) list = &s;
  if (!list) list = &componentSpares_.emplace_back(ComponentSpares{&component, {}});
  const size_t wanted = std::min(static_cast<size_t>(std::max(count, 0)), kMaxSpares);
  while (list->spares.size() < wanted) list->spares.push_back(component.create());
  while (spareObjects_.size() < wanted) {
    spareObjects_.push_back(ObjectPtr(new GameObject(*this, std::string())));
    spareObjects_.back()->components_.reserve(1);
    spareObjects_.back()->name_.reserve(kNameCapacity);
  }
}

bool Scene::instanceIntact(const GameObject& o, const TemplateNode& node) const {
  if (o.node_ != &node || !o.dying_) return false;
  size_t made = 0;
  for (const ComponentSpec& spec : node.components)
    if (spec.create) ++made;
  if (o.components_.size() != made) return false;
  for (const auto& c : o.components_)
    if (!renewable(*c)) return false;
  const auto& children = o.transform_.children_;
  if (children.size() != node.children.size()) return false;
  for (size_t i = 0; i < children.size(); ++i) {
    const GameObject& child = *children[i]->owner_;
    if (children[i]->parent_ != &o.transform_ || !instanceIntact(child, node.children[i])) return false;
  }
  return true;
}

// The instance's objects follow each other in objects_, root first, as they were built: objects
// are only ever appended and removal keeps the order. Moves them into a spare of their pool.
bool Scene::keepInstance(size_t at) {
  GameObject& root = *objects_[at];
  InstancePool* pool = nullptr;
  for (InstancePool& p : pools_)
    if (&p.source->root == root.node_) pool = &p;
  if (!pool || !instanceIntact(root, *root.node_)) return false;
  const size_t first = subtreeScratch_.size();
  collectSubtree(root, subtreeScratch_);
  const size_t count = subtreeScratch_.size() - first;
  bool inOrder = at + count <= objects_.size();
  for (size_t k = 0; inOrder && k < count; ++k) inOrder = objects_[at + k].get() == subtreeScratch_[first + k];
  subtreeScratch_.resize(first);
  if (!inOrder) return false;
  if (pool->ready == pool->spares.size()) pool->spares.emplace_back();
  Spare& spare = pool->spares[pool->ready++];
  for (size_t k = 0; k < count; ++k) {
    GameObject& o = *objects_[at + k];
    renewComponents(o);
    renewObject(o);
    spare.objects.push_back(std::move(objects_[at + k]));
  }
  root.transform_.parent_ = nullptr;
  ++hierarchyVersion_;
  return true;
}

GameObject* Scene::reuseInstance(InstancePool& pool, std::vector<std::pair<const ComponentSpec*, Component*>>& specs) {
  if (pool.ready == 0) return nullptr;
  Spare& spare = pool.spares[--pool.ready];
  const size_t first = objects_.size();
  // In the order buildNode makes them: each object with its components, then its children.
  for (ObjectPtr& kept : spare.objects) {
    GameObject& o = *kept;
    const TemplateNode& node = *o.node_;
    ++hierarchyVersion_;
    o.name_ = node.name;
    o.tag_ = node.tag;
    o.activeSelf_ = node.active;
    o.transform_.localPosition_ = node.position;
    o.transform_.localRotation_ = node.rotation;
    o.transform_.localScale_ = node.scale;
    size_t k = 0;
    for (const ComponentSpec& spec : node.components) {
      if (!spec.create) continue;
      Component& c = *o.components_[k++];
      c.owner_ = &o;
      if (auto* b = c.asBehaviour()) registerBehaviour(*b);
      specs.emplace_back(&spec, &c);
    }
    objects_.push_back(std::move(kept));
  }
  spare.objects.clear();
  return objects_[first].get();
}

bool Scene::renewComponents(GameObject& o) {
  for (const auto& c : o.components_)
    if (!renewable(*c)) return false;
  // The destructor still sees its owner, as when the component is freed. Made afresh, a component
  // still sits where it was: in its object's block or in its own allocation.
  for (const auto& c : o.components_) {
    const uint32_t placedBytes = c->placedBytes_;
    c->typeInfo()->renew(*c);
    c->placedBytes_ = placedBytes;
  }
  return true;
}

void Scene::renewObject(GameObject& o) {
  o.renewHandle();
  o.activeSelf_ = true;
  o.activeInHierarchy_ = false;
  o.live_ = false;
  o.destroyPending_ = false;
  o.dying_ = false;
  o.persistent_ = false;
  Transform& t = o.transform_;
  t.localPosition_ = Vec3(0.0f);
  t.localRotation_ = Quat(1, 0, 0, 0);
  t.localScale_ = Vec3(1.0f);
  t.worldDirty_ = true;
  t.inverseDirty_ = true;
}

void Scene::keepPlainObject(ObjectPtr& kept) {
  GameObject& o = *kept;
  if (spareObjects_.size() >= kMaxSpares || !renewComponents(o)) return;
  for (auto& c : o.components_) {
    const TypeInfo* type = c->typeInfo();
    ComponentSpares* list = nullptr;
    for (ComponentSpares& s : componentSpares_)
      if (s.type == type) list = &s;
    if (!list) list = &componentSpares_.emplace_back(ComponentSpares{type, {}});
    if (list->spares.size() < kMaxSpares) list->spares.push_back(std::move(c));
  }
  o.components_.clear();
  if (o.name_.capacity() < kNameCapacity) o.name_.reserve(kNameCapacity);
  renewObject(o);
  o.transform_.parent_ = nullptr;
  o.transform_.children_.clear();
  o.tag_ = "Untagged";
  o.recyclable_ = false;
  spareObjects_.push_back(std::move(kept));
}

// Takes the dying objects from `first` on that can be reused out of objects_ (leaving empty slots there).
void Scene::recycleDying(size_t first) {
  for (size_t i = first; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (!o || !o->dying_) continue;
    if (o->node_ && !o->transform_.parent_ && keepInstance(i)) continue;
    if (o->recyclable_) keepPlainObject(objects_[i]);
  }
}

ComponentPtr GameObject::takeSpareComponent(const TypeInfo& type) {
  for (Scene::ComponentSpares& s : scene_->componentSpares_)
    if (s.type == &type && !s.spares.empty()) {
      ComponentPtr c = std::move(s.spares.back());
      s.spares.pop_back();
      return c;
    }
  return nullptr;
}

}  // namespace bd
