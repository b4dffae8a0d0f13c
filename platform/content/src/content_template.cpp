/*
 * Turns a template's JSON into a tree of prepared objects, and that tree into a Template whose
 * setters fill in live components. TemplateReader reads nodes and nested templates, then resolves
 * the reference paths written in the file, then checks operation bindings, and throws the problems
 * it gathered as one ContentError. Prepared subtrees are shared between templates and copied only
 * along the paths a file changes. TemplateBuilder walks the prepared tree from a stack in budgeted
 * steps; its setters point into that tree, so the finished template keeps it alive.
 */
#include "platform/content/src/content_template.h"

#include <deque>
#include <string_view>

#include "platform/content/src/content_values.h"

namespace bd {

// Keys are compared as views: a key of another length is told apart without reading it.
using namespace std::string_view_literals;

// These kinds are held as paths in refs instead of as values. They can become objects only once an
// instance exists, so reading, configuring and preparing each treat them apart.
bool PreparedField::isReference() const {
  return info->kind == FieldKind::Object || info->kind == FieldKind::Transform || info->kind == FieldKind::Component;
}

namespace {

// The object at a path of names from root (its child indices in indices), or null.
template <class Indices>
const PreparedNode* childByNames(const PreparedNode& root, std::string_view path, Indices& indices) {
  // An empty path skips the loop and gives root. Where siblings share a name the first one wins.
  // After a null result indices holds just the part that matched, so use it only on success.
  const PreparedNode* at = &root;
  indices.clear();
  size_t start = 0;
  while (start < path.size()) {
    // With no further slash, find gives npos, and the min turns that into the end of the path.
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    const PreparedNode* next = nullptr;
    for (size_t i = 0; i < at->children.size() && !next; ++i)
      if (at->children[i]->name == part) {
        next = at->children[i].get();
        indices.push_back(static_cast<int>(i));
      }
    if (!next) return nullptr;
    at = next;
    start = slash + 1;
    if (slash == path.size() - 1) return nullptr;  // a trailing slash names nothing
  }
  return at;
}

// Follows child indices that were resolved earlier instead of names, giving null when one is out
// of range.
template <class Indices>
const PreparedNode* nodeAt(const PreparedNode& root, const Indices& indices) {
  const PreparedNode* at = &root;
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(at->children.size())) return nullptr;
    at = at->children[i].get();
  }
  return at;
}

// A child that this file changes: its own copy when it is shared, so other copies keep theirs.
// The copy shares the child's own children in turn.
PreparedNode& changeable(std::shared_ptr<PreparedNode>& slot, const PreparedAllocator& in) {
  // A node held by this slot alone is changed in place. So once a file has its own copy, later
  // calls return the same object and pointers to it stay good, which readOverrides relies on.
  if (slot.use_count() > 1) slot = std::allocate_shared<PreparedNode>(in, *slot);
  return *slot;
}

// The object at indices from root, with every object on the way this file's own.
template <class Indices>
PreparedNode& changeableAt(PreparedNode& root, const Indices& indices, const PreparedAllocator& in) {
  // Works from the top down: a child's new copy is stored in its parent's list, so the parent must
  // already be this file's own. Root is the caller's and is not copied. The indices are not range
  // checked here and must come from a lookup in this same tree.
  PreparedNode* at = &root;
  for (int i : indices) at = &changeable(at->children[static_cast<size_t>(i)], in);
  return *at;
}

bool hasComponentOf(const PreparedNode& node, const TypeInfo& type) {
  for (const auto& c : node.components)
    if (c->type->isA(type)) return true;
  return false;
}

// A component of a node that this file changes: a copy of its own, so other copies keep theirs.
PreparedComponent& changeable(std::shared_ptr<const PreparedComponent>& slot, const PreparedAllocator& in) {
  // Copies without looking at the use count, as the slot holds a const component that cannot be
  // edited in place.
  auto copy = std::allocate_shared<PreparedComponent>(in, *slot);
  PreparedComponent& ref = *copy;
  slot = std::move(copy);
  return ref;
}

// References that came with a nested template are already resolved, so its components answer false
// here and can stay shared.
bool hasUnresolvedReferences(const PreparedComponent& c) {
  for (const PreparedField& f : c.fields)
    for (const RefTarget& r : f.refs)
      if (!r.null && !r.resolved) return true;
  return false;
}

// The objects below node (node itself too) with references still to resolve, by their child
// indices from node, in the order they are written.
void collectUnresolved(const PreparedNode& node, ArenaVector<int>& at, ArenaVector<ArenaVector<int>>& out) {
  for (const auto& c : node.components)
    if (hasUnresolvedReferences(*c)) {
      // One entry per object is enough, however many of its components have open references, since
      // resolveReferencesOf goes through them all.
      out.push_back(at);
      break;
    }
  for (size_t i = 0; i < node.children.size(); ++i) {
    // Pushed and popped around the recursion, so at always holds the path to the node being
    // visited.
    at.push_back(static_cast<int>(i));
    collectUnresolved(*node.children[i], at, out);
    at.pop_back();
  }
}

// Counts node itself too. A subtree that is shared counts once for each place it appears in.
size_t objectCount(const PreparedNode& node) {
  size_t count = 1;
  for (const auto& child : node.children) count += objectCount(*child);
  return count;
}

// Reads one file. Most problems are noted in errors_ and reading goes on, so an author sees many
// at once instead of the first. The errors and the object count are never reset, so each read
// needs a reader of its own.
class TemplateReader {
 public:
  TemplateReader(const std::string& file, TemplateSource& source)
      : file_(std::make_shared<const std::string>(file)), source_(source) {}

  PreparedNode read(const JsonValue& body) {
    std::vector<int> rootPath;
    PreparedNode root = readNode(body, rootPath);
    // Must come after the whole tree is read, because a path may name an object written further
    // down, and before checkBindings, which uses the resolved indices.
    resolveReferences(root);
    ArenaVector<const PreparedNode*> chain(in_);
    chain.push_back(&root);
    checkBindings(chain);
    // Thrown only after all passes, with one problem per line. A tree with errors is therefore
    // never returned.
    if (!errors_.empty()) {
      std::string all;
      for (const std::string& e : errors_) all += (all.empty() ? "" : "\n") + e;
      throw ContentError(all);
    }
    return root;
  }

 private:
  void error(int line, const std::string& what) { errors_.push_back(*file_ + ":" + std::to_string(line) + ": " + what); }

  // name, tag, active, position, rotation, scale: the keys every node, nested root and override has.
  bool readNodeKey(PreparedNode& node, std::string_view key, const JsonValue& v) {
    // The result says whether the key belongs here, not whether its value was good. A bad value is
    // reported and still gives true, so the caller does not also call the key unknown; the node
    // keeps the value it had.
    try {
      if (key == "name"sv)
        node.name = readString(v);
      else if (key == "tag"sv)
        node.tag = readString(v);
      else if (key == "active"sv)
        node.active = readBool(v);
      else if (key == "position"sv)
        node.position = readVec3(v);
      else if (key == "rotation"sv)
        node.euler = readVec3(v);
      else if (key == "scale"sv)
        node.scale = readVec3(v);
      else
        return false;
    } catch (const ValueError& e) {
      error(e.line, "\"" + std::string(key) + "\": " + e.what());
    }
    return true;
  }

  // Counts objects into the template's budget; false (with one error) once it is spent.
  bool withinBudget(size_t objects, int line) {
    // Once the limit is passed this stays false without further errors, so the nodes that follow
    // come back empty and are not read any deeper.
    if (overBudget_) return false;
    objects_ += objects;
    if (objects_ <= kMaxTemplateObjects) return true;
    overBudget_ = true;
    error(line, "the template would hold more than " + std::to_string(kMaxTemplateObjects) + " objects");
    return false;
  }

  PreparedNode readNode(const JsonValue& v, std::vector<int>& indexPath) {
    PreparedNode node(in_);
    // A node that names a template is not counted here: readNested counts the whole nested tree,
    // root included, and counting it twice would spend the budget too early.
    if (v.type == JsonValue::Type::Object && !v.member("template") && !withinBudget(1, v.line)) return node;
    if (v.type != JsonValue::Type::Object) {
      error(v.line, std::string("an object node must be a JSON object, got ") + jsonTypeName(v.type));
      return node;
    }
    // Looked up before the other keys, so it does not matter where in the object \"template\" is
    // written.
    if (const JsonValue* nested = v.member("template")) return readNested(v, *nested, indexPath);
    for (auto& [key, value] : v.members) {
      if (readNodeKey(node, key, value)) continue;
      if (key == "components"sv)
        readComponents(node, value);
      else if (key == "children"sv)
        readChildren(node, value, indexPath);
      else if (key == "overrides"sv)
        error(value.line, "\"overrides\" belongs to a child that names a \"template\"");
      else
        error(value.line, "unknown object key \"" + std::string(key) +
                              "\" (name, tag, active, position, rotation, scale, components, children, template)");
    }
    return node;
  }

  PreparedNode readNested(const JsonValue& v, const JsonValue& templateKey, std::vector<int>& indexPath) {
    PreparedNode node(in_);
    if (templateKey.type != JsonValue::Type::String) {
      error(templateKey.line, "\"template\" must be a resource path string");
      return node;
    }
    try {
      const std::shared_ptr<const PreparedNode> nested = source_.nestedTemplate(templateKey.text);
      // Checked before the copy is made, and for all of the nested objects at once.
      if (!withinBudget(objectCount(*nested), templateKey.line)) return node;
      // The copy shares the nested tree's children and components. The keys read below replace the
      // root's own fields, add to its lists or go through overrides.
      node = *nested;
    } catch (const ContentError& e) {
      // Reported at the line in this file that names the template, with the nested file's own
      // message behind it.
      error(templateKey.line, "nested template \"" + std::string(templateKey.text) + "\": " + e.what());
      return node;
    }
    for (auto& [key, value] : v.members) {
      if (key == "template"sv || readNodeKey(node, key, value)) continue;
      if (key == "components"sv)
        readComponents(node, value);
      else if (key == "children"sv)
        readChildren(node, value, indexPath);
      else if (key == "overrides"sv)
        readOverrides(node, value);
      else
        error(value.line, "unknown key \"" + std::string(key) + "\" on a nested template (template, name, tag, active, position, rotation, "
                                                   "scale, overrides, components, children)");
    }
    return node;
  }

  void readChildren(PreparedNode& node, const JsonValue& v, std::vector<int>& indexPath) {
    if (v.type != JsonValue::Type::Array) {
      error(v.line, "\"children\" must be an array of objects");
      return;
    }
    // Children are added after those the node already has, so the indices of a nested template's
    // children, and the references resolved through them, stay right.
    node.children.reserve(node.children.size() + v.items.size());
    for (const JsonValue& c : v.items) {
      indexPath.push_back(static_cast<int>(node.children.size()));
      node.children.push_back(std::allocate_shared<PreparedNode>(in_, readNode(c, indexPath)));
      indexPath.pop_back();
    }
  }

  void readComponents(PreparedNode& node, const JsonValue& v) {
    if (v.type != JsonValue::Type::Array) {
      error(v.line, "\"components\" must be an array of objects with a \"type\"");
      return;
    }
    // Adds to what the node holds: under a nested template the new components follow the
    // template's own. One that cannot be read is reported and left out, and the rest are still
    // read.
    node.components.reserve(node.components.size() + v.items.size());
    for (const JsonValue& c : v.items)
      if (auto component = readComponent(c)) node.components.push_back(std::allocate_shared<PreparedComponent>(in_, std::move(*component)));
  }

  std::optional<PreparedComponent> readComponent(const JsonValue& v) {
    if (v.type != JsonValue::Type::Object) {
      error(v.line, std::string("a component must be an object with a \"type\", got ") + jsonTypeName(v.type));
      return std::nullopt;
    }
    const JsonValue* typeKey = v.member("type");
    if (!typeKey || typeKey->type != JsonValue::Type::String) {
      error(v.line, "a component needs \"type\": the name of a component type");
      return std::nullopt;
    }
    const TypeInfo* type = Registry::instance().find(std::string(typeKey->text));
    if (!type) {
      error(typeKey->line, "unknown component type \"" + std::string(typeKey->text) + "\"");
      return std::nullopt;
    }
    if (!type->create) {
      error(typeKey->line, "component type \"" + type->name + "\" cannot be created (it is only a base of others)");
      return std::nullopt;
    }
    PreparedComponent component(in_);
    component.type = type;
    component.file = file_;
    component.line = v.line;
    component.fields.reserve(v.members.size());
    // Fields keep the order they are written in, and configure later sets them in that order.
    for (auto& [key, value] : v.members)
      if (key != "type"sv) setField(component, key, value);
    return component;
  }

  // Sets (or replaces) one field of a component from content.
  void setField(PreparedComponent& component, std::string_view key, const JsonValue& v) {
    // Used for a first reading and for overrides alike. The type is the component's actual one, so
    // an override that names a base type can still set fields of the derived type.
    const TypeInfo& type = *component.type;
    if (key == "enabled"sv) {
      if (!type.behaviour) {
        error(v.line, type.name + " cannot be enabled or disabled");
        return;
      }
      try {
        // Kept outside the field list; configure applies it before any field.
        component.enabled = readBool(v);
      } catch (const ValueError& e) {
        error(e.line, "\"enabled\" of " + type.name + ": " + e.what());
      }
      return;
    }
    const FieldInfo* info = type.field(std::string(key));
    if (!info) {
      error(v.line, type.name + " has no field \"" + std::string(key) + "\"");
      return;
    }
    if (!info->set) {
      error(v.line, "field \"" + std::string(key) + "\" of " + type.name + " is the component's own state, not set by content");
      return;
    }
    try {
      // Read completely before anything is replaced, so a bad value leaves an earlier one in
      // place.
      PreparedField field = readField(*info, v);
      // An override or a repeated key replaces the earlier field where it stands, so the list
      // holds one entry per field and each is set once.
      for (PreparedField& existing : component.fields)
        if (existing.info == info) {
          existing = std::move(field);
          return;
        }
      component.fields.push_back(std::move(field));
    } catch (const ValueError& e) {
      error(e.line, "field \"" + std::string(key) + "\" of " + type.name + ": " + e.what());
    }
  }

  PreparedField readField(const FieldInfo& info, const JsonValue& v) {
    PreparedField field(in_);
    field.info = &info;
    field.file = file_;
    field.line = v.line;
    const bool reference = field.isReference();
    if (!info.list) {
      if (reference) {
        // A single reference is stored as exactly one entry in refs; configure takes the front one
        // without testing for an empty list.
        field.refs.push_back(readReference(v));
      } else {
        field.value.value = readScalar(info, v);
        if (info.check)
          if (const std::string problem = info.check(field.value); !problem.empty()) throw ValueError(v.line, problem);
      }
      return field;
    }
    if (v.type != JsonValue::Type::Array)
      throw ValueError(v.line, std::string("expected an array of ") + fieldKindName(info.kind) + " values, got " + jsonTypeName(v.type));
    field.value.isList = true;
    if (reference)
      field.refs.reserve(v.items.size());
    else
      field.value.items.reserve(v.items.size());
    for (const JsonValue& item : v.items) {
      if (reference)
        field.refs.push_back(readReference(item));
      else
        field.value.items.push_back(FieldValue{readScalar(info, item), false, {}});
    }
    return field;
  }

  RefTarget readReference(const JsonValue& v) const {
    RefTarget r(in_);
    r.line = v.line;
    // r still counts as a null reference here; the flag is cleared only for a string. The empty
    // string is not null: it names the root.
    if (v.type == JsonValue::Type::Null) return r;
    if (v.type != JsonValue::Type::String)
      throw ValueError(v.line, std::string("expected a path from the template root (\"\" for the root) or null, got ") +
                                   jsonTypeName(v.type));
    r.null = false;
    // Just recorded for now, as the object it names may not have been read yet. resolveReferences
    // looks it up later.
    r.path = v.text;
    return r;
  }

  FieldValue::Scalar readScalar(const FieldInfo& info, const JsonValue& v) {
    switch (info.kind) {
      case FieldKind::Bool: return readBool(v);
      case FieldKind::Int: return readInt(v);
      case FieldKind::Float: return readFloat(v);
      case FieldKind::String: return std::string(readString(v));
      case FieldKind::Vec3: return readVec3(v);
      case FieldKind::Color: return readColor(v);
      // Content gives angles; they are converted once here instead of for each instance.
      case FieldKind::Rotation: return quatFromEuler(readVec3(v));
      case FieldKind::Enum: return readEnum(v, info.enumNames);
      case FieldKind::Template: return loadResource(v, "template", [&](const std::string& p) { return source_.loadTemplate(p); });
      case FieldKind::Material: return loadResource(v, "material", [&](const std::string& p) { return source_.loadMaterial(p); });
      case FieldKind::AudioClip: return loadResource(v, "clip", [&](const std::string& p) { return source_.loadClip(p); });
      case FieldKind::Sprite: return loadResource(v, "sprite", [&](const std::string& p) { return source_.loadSprite(p); });
      case FieldKind::Object:
      case FieldKind::Transform:
      // readField sends these kinds to readReference, so the throw below is reached only if a
      // caller skips that test.
      case FieldKind::Component: break;
    }
    throw ValueError(v.line, "references are read elsewhere");
  }

  template <class Load>
  static FieldValue::Scalar loadResource(const JsonValue& v, const char* what, Load&& load) {
    // An empty value stands for no resource, which differs from a path that fails to load.
    if (v.type == JsonValue::Type::Null) return std::monostate{};
    if (v.type != JsonValue::Type::String)
      throw ValueError(v.line, std::string("expected a ") + what + " resource path or null, got " + jsonTypeName(v.type));
    try {
      return load(std::string(v.text));
    } catch (const ContentError& e) {
      // Turned into a ValueError so that setField reports it like any other bad value, with this
      // file's line and the field's name.
      throw ValueError(v.line, std::string("cannot load ") + what + " \"" + std::string(v.text) + "\": " + e.what());
    }
  }

  void readOverrides(PreparedNode& nestedRoot, const JsonValue& v) {
    if (v.type != JsonValue::Type::Object) {
      error(v.line, "\"overrides\" must be an object keyed by path from the nested root");
      return;
    }
    // Paths name objects as the nested template wrote them, so find every target before any
    // override renames one.
    ArenaVector<int> indices(in_);
    // Two passes: with overrides for \"arm\", which renames it to \"wing\", and for \"arm/hand\",
    // the second path is still found because both were looked up first. The pointers survive later
    // lookups, since an object that is already this file's own is not copied again.
    ArenaVector<PreparedNode*> targets(in_);
    targets.reserve(v.members.size());
    for (auto& [path, changes] : v.members) {
      const bool found = childByNames(nestedRoot, path, indices) != nullptr;
      // A failed path still takes a place, as null, so targets lines up with v.members by index.
      // An empty path gives the nested root itself.
      targets.push_back(found ? &changeableAt(nestedRoot, indices, in_) : nullptr);
      if (!found) error(changes.line, "override path \"" + std::string(path) + "\" names no object of the nested template");
    }
    for (size_t i = 0; i < v.members.size(); ++i) {
      auto& [path, changes] = v.members[i];
      PreparedNode* target = targets[i];
      if (!target) continue;
      if (changes.type != JsonValue::Type::Object) {
        error(changes.line, "the override of \"" + std::string(path) + "\" must be an object");
        continue;
      }
      for (auto& [key, value] : changes.members) {
        if (readNodeKey(*target, key, value)) continue;
        if (key == "components"sv)
          overrideComponents(*target, path, value);
        else
          error(value.line, "unknown override key \"" + std::string(key) + "\" (name, tag, active, position, rotation, scale, components)");
      }
    }
  }

  void overrideComponents(PreparedNode& target, std::string_view path, const JsonValue& v) {
    if (v.type != JsonValue::Type::Object) {
      error(v.line, "override \"components\" must be an object keyed by component type");
      return;
    }
    for (auto& [typeName, fields] : v.members) {
      const TypeInfo* type = Registry::instance().find(std::string(typeName));
      if (!type) {
        error(fields.line, "unknown component type \"" + std::string(typeName) + "\"");
        continue;
      }
      std::shared_ptr<const PreparedComponent>* slot = nullptr;
      for (auto& c : target.components)
        if (c->type->isA(*type)) {
          slot = &c;
          break;
        }
      if (!slot) {
        error(fields.line, "object \"" + std::string(path) + "\" of the nested template has no " + std::string(typeName));
        continue;
      }
      if (fields.type != JsonValue::Type::Object) {
        error(fields.line, "the override of " + std::string(typeName) + " must be an object of fields");
        continue;
      }
      // Copied only after the checks above, so a rejected override leaves the component shared.
      PreparedComponent& component = changeable(*slot, in_);
      for (auto& [key, value] : fields.members) setField(component, key, value);
    }
  }

  // Paths written in this file resolve against this file's root, which is as many objects up from
  // the holder as the holder is deep; the nested templates' own references were resolved when they
  // were read, against theirs.
  void resolveReferences(PreparedNode& root) {
    // Holders are collected first, as index paths, because changeableAt swaps shared nodes for
    // copies. Doing that during the walk would replace nodes the walk is still using, while index
    // paths stay right.
    ArenaVector<ArenaVector<int>> holders(in_);
    ArenaVector<int> at(in_);
    collectUnresolved(root, at, holders);
    for (const ArenaVector<int>& indices : holders)
      resolveReferencesOf(root, changeableAt(root, indices, in_), static_cast<int>(indices.size()));
  }
  void resolveReferencesOf(const PreparedNode& root, PreparedNode& node, int depth) {
    for (auto& slot : node.components) {
      if (!hasUnresolvedReferences(*slot)) continue;
      // The copy is needed because resolving writes into the references, and other trees may hold
      // the same component.
      PreparedComponent& c = changeable(slot, in_);
      for (PreparedField& f : c.fields)
        for (RefTarget& r : f.refs) {
          if (r.null || r.resolved) continue;
          const PreparedNode* target = childByNames(root, r.path, r.indices);
          if (!target) {
            error(r.line, "field \"" + f.info->name + "\" of " + c.type->name + ": no object at path \"" + std::string(r.path.begin(), r.path.end()) + "\"");
            continue;
          }
          // Marked even when the component test below fails, since that test reports an error and
          // the read then throws anyway.
          r.resolved = true;
          // Together with indices this gives a route relative to the holder. For a holder at child
          // 2 of the root's child 0, up is 2; the route still leads to this file's root when the
          // whole tree is nested deeper inside another template.
          r.up = depth;
          if (f.info->kind != FieldKind::Component) continue;
          const TypeInfo* wanted = Registry::instance().find(f.info->refType);
          // If the wanted type is not registered the test is skipped and only the path has been
          // verified.
          if (wanted && !hasComponentOf(*target, *wanted))
            error(r.line, "field \"" + f.info->name + "\" of " + c.type->name + ": object \"" + std::string(r.path.begin(), r.path.end()) + "\" has no " +
                              f.info->refType);
        }
    }
  }

  // A component with "targets" (objects) and "operations" ("Type.Operation") binds operations by
  // name: each must be a registered operation of a component on its target.
  // chain: the objects from the root down to node, node last.
  void checkBindings(ArenaVector<const PreparedNode*>& chain) {
    // Covers the objects of nested templates as well, since overrides in this file may have
    // changed their lists.
    const PreparedNode& node = *chain.back();
    for (const auto& slot : node.components) {
      const PreparedComponent& c = *slot;
      // A binding is recognised by the names and kinds of its list fields, not by the component's
      // type, so any component type that declares such fields gets the check.
      const PreparedField* targets = nullptr;
      const PreparedField* operations = nullptr;
      for (const PreparedField& f : c.fields) {
        if (!f.info->list) continue;  // most fields: no name to compare
        if (f.info->kind == FieldKind::Object && f.info->name == "targets"sv) targets = &f;
        if (f.info->kind == FieldKind::String && f.info->name == "operations"sv) operations = &f;
      }
      // One of the two is enough: the missing one counts as empty, and the mismatch is then
      // reported.
      if (targets || operations) checkBinding(chain, c, targets, operations);
    }
    for (const auto& child : node.children) {
      // The chain of parents lets checkBinding climb from a holder, as the nodes are reached here
      // without a link upwards.
      chain.push_back(child.get());
      checkBindings(chain);
      chain.pop_back();
    }
  }

  void checkBinding(const ArenaVector<const PreparedNode*>& chain, const PreparedComponent& c, const PreparedField* targets,
                    const PreparedField* operations) {
    const size_t targetCount = targets ? targets->refs.size() : 0;
    const size_t operationCount = operations ? operations->value.items.size() : 0;
    // The caller makes sure at least one of the two is set, so targets is not null when operations
    // is.
    const int line = operations ? operations->line : targets->line;
    if (targetCount != operationCount) {
      error(line, c.type->name + " binds " + std::to_string(targetCount) + " targets to " + std::to_string(operationCount) +
                      " operations; give one target per operation");
      return;
    }
    for (size_t i = 0; i < targetCount; ++i) {
      // The counts are equal, so reaching this loop means both fields are present.
      const RefTarget& target = targets->refs[i];
      const std::string& op = std::get<std::string>(operations->value.items[i].value);
      const std::string where = c.type->name + " operation " + std::to_string(i) + " \"" + op + "\": ";
      // A path that could not be resolved was already reported by resolveReferencesOf, so only a
      // null target adds an error here.
      if (target.null || !target.resolved) {
        if (target.null) error(target.line, where + "its target is null");
        continue;
      }
      // The last dot splits the name: \"Door.Open\" gives type \"Door\" and operation \"Open\".
      // With no dot there is no type, and the error is the same as for an unknown one.
      const size_t dot = op.rfind('.');
      const TypeInfo* type = dot == std::string::npos ? nullptr : Registry::instance().find(op.substr(0, dot));
      if (!type) {
        error(line, where + "write it as ComponentType.Operation with a known component type");
        continue;
      }
      if (!type->op(op.substr(dot + 1))) {
        error(line, where + type->name + " has no operation \"" + op.substr(dot + 1) + "\"");
        continue;
      }
      const size_t up = static_cast<size_t>(target.up);
      // Climbs up steps from the holder, then down by indices. In a chain of root, a, b with up 2
      // the start is chain[0], the root; with up 0 it is b itself. The range test keeps the
      // unsigned subtraction from wrapping.
      const PreparedNode* node = up < chain.size() ? nodeAt(*chain[chain.size() - 1 - up], target.indices) : nullptr;
      if (node && !hasComponentOf(*node, *type)) error(target.line, where + "object \"" + std::string(target.path.begin(), target.path.end()) + "\" has no " + type->name);
    }
  }

  std::shared_ptr<const std::string> file_;
  TemplateSource& source_;
  PreparedAllocator in_{std::make_shared<Arena>()};  // this read's arena
  std::vector<std::string> errors_;
  size_t objects_ = 0;  // objects of the tree so far, nested templates' included
  bool overBudget_ = false;
};

// The object a reference names, found from the object that holds it.
GameObject* objectAt(GameObject& holder, const RefTarget& r) {
  // The same route as in checkBinding, taken through live transforms: r.up parents up, then down
  // by child index. The climb is relative, so it ends at the template's root even if the instance
  // hangs under another object. Gives null if the route breaks off.
  Transform* at = &holder.transform();
  for (int up = 0; up < r.up && at; ++up) at = at->parent();
  for (size_t i = 0; i < r.indices.size() && at; ++i) at = at->child(r.indices[i]);
  return at ? &at->gameObject() : nullptr;
}

// Runs for each new instance. References are looked up from the component's own game object, so
// the objects they name must already be in place around it.
void configure(const PreparedComponent& prepared, Component& c) {
  if (prepared.enabled)
    if (auto* b = c.asBehaviour()) b->setEnabled(*prepared.enabled);
  for (const PreparedField& f : prepared.fields) {
    if (!f.isReference()) {
      f.info->set(c, f.value);
      continue;
    }
    auto target = [&](const RefTarget& r) {
      // A null reference is passed on as an empty value, so the setter still runs and can clear a
      // default.
      return r.null ? FieldValue::Scalar() : FieldValue::Scalar(objectAt(c.gameObject(), r));
    };
    FieldValue v;
    if (f.info->list) {
      v.isList = true;
      for (const RefTarget& r : f.refs) v.items.push_back(FieldValue{target(r), false, {}});
    } else {
      v.value = target(f.refs.front());
    }
    f.info->set(c, v);
  }
}

}  // namespace

PreparedNode readTemplate(const JsonValue& body, const std::string& file, TemplateSource& source) {
  // A fresh reader for each call, because errors and the object budget build up inside it.
  return TemplateReader(file, source).read(body);
}

// The prepared tree the setters point into, and what component types made once for this template.
struct TemplateBuilder::Kept {
  struct Made {
    // Points into the tree that root keeps alive, so entries must not outlive this Kept.
    const PreparedComponent* from;
    std::shared_ptr<const void> made;
  };
  std::shared_ptr<const PreparedNode> root;
  std::deque<Made> made;  // stays where it is as it grows: setters point at its entries
};

namespace {
// What a type makes once for the template, from a component holding the template's own values
// (null when it makes nothing, or when a value does not take: each instance then does the work).
std::shared_ptr<const void> prepareOnce(const PreparedComponent& prepared, const Mat4& world) {
  try {
    // A throwaway component that no game object holds. References are skipped below for that
    // reason: there is nothing yet to look them up from.
    const std::unique_ptr<Component> configured = prepared.type->create();
    for (const PreparedField& f : prepared.fields)
      if (!f.isReference()) f.info->set(*configured, f.value);
    return prepared.type->prepareForTemplate(*configured, world);
  } catch (const std::exception&) {
    // Not reported here; with null the caller keeps the plain setter, and configure sets the same
    // values on each instance.
    return nullptr;
  }
}
}  // namespace

// The stack starts with the root alone. It points at made_.root inside this builder, so the
// builder has to stay where it is until build has returned true.
TemplateBuilder::TemplateBuilder(std::shared_ptr<const PreparedNode> root, const std::string& path)
    : in_(std::make_shared<Arena>()) {
  made_.path = path;
  made_.root = TemplateNode(in_);
  pending_.push_back({root.get(), &made_.root, Mat4(1.0f), true});
  auto kept = std::make_shared<Kept>();
  // Moved only after root.get() was taken above; the tree itself stays put, so that pointer
  // remains good.
  kept->root = std::move(root);
  kept_ = kept.get();
  // The template now owns the kept data, and kept_ is a plain pointer for adding entries while
  // building goes on.
  made_.data = std::move(kept);
}

// The node's own pose and components, and a place for each child, built later; what it made, in
// lists, setters and tables.
size_t TemplateBuilder::buildNode(const Pending& at) {
  const PreparedNode& p = *at.from;
  TemplateNode& node = *at.to;
  node.name = p.name;
  node.tag = p.tag;
  node.active = p.active;
  node.position = p.position;
  node.rotation = quatFromEuler(p.euler);
  node.scale = p.scale;
  // The pose of this object within the template, passed to prepareOnce here and to the children as
  // their parent's.
  const Mat4 world = node.worldIn(at.parentWorld, at.root);
  // Counts what is made so that build can compare it with its budget. A node with children and two
  // components, one of them prepared once, costs 1 + 2 + 24 + 1 = 28.
  size_t made = 1;
  node.components.reserve(p.components.size());
  for (const std::shared_ptr<const PreparedComponent>& prepared : p.components) {
    // The template keeps the prepared tree alive, so a plain pointer does: it fits in the function.
    const PreparedComponent* from = prepared.get();
    std::function<void(Component&, InstanceContext&)> setter = [from](Component& component, InstanceContext&) {
      configure(*from, component);
    };
    // Optional per type. If the type has no such step, or it yields nothing, the plain setter
    // above stays.
    if (from->type->prepareForTemplate)
      if (std::shared_ptr<const void> once = prepareOnce(*from, world)) {
        const Kept::Made* kept = &kept_->made.emplace_back(Kept::Made{from, std::move(once)});
        setter = [kept](Component& component, InstanceContext&) {
          // The fields are still set for each instance, references included, and only then is the
          // shared result handed over.
          configure(*kept->from, component);
          kept->from->type->takePrepared(component, kept->made);
        };
        made += 24;  // the table and its lists
      }
    node.components.push_back(ComponentSpec{from->type->name, from->type->create, std::move(setter), from->type->placement});
    ++made;
  }
  node.children.reserve(p.children.size());
  // All the places are made before any address is taken below. Adding to this list afterwards
  // could move the nodes and leave pending_ pointing at old memory.
  for (size_t i = 0; i < p.children.size(); ++i) node.children.emplace_back(in_);
  // Children go on top last to first, so the first is built next, as a walk of the tree meets it.
  for (size_t i = p.children.size(); i-- > 0;) pending_.push_back({p.children[i].get(), &node.children[i], world, false});
  return made + (p.children.empty() ? 0 : 1);
}

// Builds whole nodes until the budget is reached and returns true once none are left; call it
// again while it returns false. The budget is tested between nodes, so the last one may exceed it:
// with a budget of 10 and a first node costing 28, that node is built and the call ends.
bool TemplateBuilder::build(size_t budget) {
  size_t made = 0;
  while (!pending_.empty() && made < budget) {
    // Copied off the stack before it is popped, as buildNode pushes the children onto the same
    // stack.
    const Pending next = pending_.back();
    pending_.pop_back();
    made += buildNode(next);
  }
  return pending_.empty();
}

Template buildTemplate(std::shared_ptr<const PreparedNode> root, const std::string& path) {
  TemplateBuilder builder(std::move(root), path);
  // With the largest possible budget this one call builds the whole tree, so take gets a complete
  // template.
  builder.build(SIZE_MAX);
  return builder.take();
}

}  // namespace bd
