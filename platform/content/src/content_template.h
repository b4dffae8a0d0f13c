#pragma once
// Templates read from content: the flattened object tree of a file with nested templates expanded
// and overrides applied, and references already checked against that tree. A reference is kept as
// child indices from the root of the file that wrote it, reached from its holder by going up as
// many objects as the holder is deep in that file: every instance resolves it to its own objects,
// and a nested template's objects need no change to sit deeper in another.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/src/content_json.h"
#include "platform/core/arena.h"
#include "platform/core/describe.h"
#include "platform/content/resources.h"

namespace bd {

// The lists of a template's prepared objects sit in the arena of the read that made them (made
// without one, on the heap), so that reading a level takes a few blocks instead of an allocation
// for every list and object.
using PreparedAllocator = ArenaAllocator<std::byte>;

struct RefTarget {
  bool null = true;
  bool resolved = false;      // false while it is still a path by names
  int up = 0;                 // objects up from the holder to the root of the file that wrote it
  ArenaVector<int> indices;   // child indices from that root (empty: the root itself)
  ArenaString path;           // as written, for messages
  int line = 0;
  RefTarget() = default;
  explicit RefTarget(const PreparedAllocator& in) : indices(in), path(in) {}
};

struct PreparedField {
  const FieldInfo* info = nullptr;
  FieldValue value;              // complete for fields without references
  ArenaVector<RefTarget> refs;   // reference fields: one per value (one for a single reference)
  std::shared_ptr<const std::string> file;
  int line = 0;
  PreparedField() = default;
  explicit PreparedField(const PreparedAllocator& in) : refs(in) {}
  bool isReference() const;
};

struct PreparedComponent {
  const TypeInfo* type = nullptr;
  std::optional<bool> enabled;
  ArenaVector<PreparedField> fields;
  std::shared_ptr<const std::string> file;
  int line = 0;
  PreparedComponent() = default;
  explicit PreparedComponent(const PreparedAllocator& in) : fields(in) {}
};

struct PreparedNode {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position{0.0f};
  Vec3 euler{0.0f};
  Vec3 scale{1.0f};
  // Shared between the copies of a nested template; changed only through a fresh copy.
  ArenaVector<std::shared_ptr<const PreparedComponent>> components;
  // Likewise: a nested template's objects are shared by every copy of it until one is changed, and
  // a child held by this node alone is this node's own (see changeable in the reader).
  ArenaVector<std::shared_ptr<PreparedNode>> children;
  PreparedNode() = default;
  explicit PreparedNode(const PreparedAllocator& in) : components(in), children(in) {}
};

// Limits that keep a template from taking the game down: how many template files may be read inside
// one another (nested children and template fields alike), and how many objects one template may
// hold with its nested templates expanded.
inline constexpr size_t kMaxTemplateDepth = 32;
inline constexpr size_t kMaxTemplateObjects = 100000;

// What reading a template needs from the resources around it.
class TemplateSource : public Resources {
 public:
  // The prepared tree of a template included as a child; throws ContentError (also when the
  // template would include itself).
  virtual std::shared_ptr<const PreparedNode> nestedTemplate(std::string_view path) = 0;
};

// body is the value of the file's "template" key. Every error of the file is collected and thrown
// as one ContentError, a line per error.
PreparedNode readTemplate(const JsonValue& body, const std::string& file, TemplateSource& source);

// The engine's template: component factories and field setters over the prepared tree, which the
// template keeps (its setters point into it).
Template buildTemplate(std::shared_ptr<const PreparedNode> root, const std::string& path);

// Builds the engine's template a number of objects at a time, so that a template read ahead too
// large for one frame is made over several; what it makes is what buildTemplate makes. Its lists
// sit in the template's own arena. It points into itself: not movable.
class TemplateBuilder {
 public:
  TemplateBuilder(std::shared_ptr<const PreparedNode> root, const std::string& path);
  TemplateBuilder(const TemplateBuilder&) = delete;
  TemplateBuilder& operator=(const TemplateBuilder&) = delete;
  // Builds objects until about `budget` objects and setters are made; true once the template is whole.
  bool build(size_t budget);
  // The whole template (build has returned true).
  Template take() { return std::move(made_); }

 private:
  struct Pending {
    const PreparedNode* from;
    TemplateNode* to;  // its place in the parent's children, made with room for all of them
    Mat4 parentWorld;  // the parent's world matrix when the template is placed at its own pose
    bool root;
  };
  struct Kept;
  size_t buildNode(const Pending& at);
  PreparedAllocator in_;  // the template's arena, which holds its lists
  Template made_;
  Kept* kept_;                    // what the template keeps for its setters (in made_.data)
  std::vector<Pending> pending_;  // depth first, the next on top
};

}  // namespace bd
