#pragma once
// Generation-checked handles: a stale handle is detected instead of dereferenced.
#include <cstddef>
#include <cstdint>

namespace bd {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never a live generation
  bool operator==(const Handle&) const = default;
};

namespace handles {
Handle acquire();
void release(Handle h);
bool alive(Handle h);
// Room for this many more live handles, so that acquiring them allocates nothing.
void reserve(size_t count);
}  // namespace handles

// Base of everything a Ref can point at: game objects and their components.
class Object {
 public:
  Object() : handle_(handles::acquire()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { handles::release(handle_); }
  Handle handle() const { return handle_; }

 private:
  friend class Scene;
  // A recycled object is a new one to everything that referred to it: its old handle dies.
  void renewHandle() {
    handles::release(handle_);
    handle_ = handles::acquire();
  }
  // An object that has left the scene but whose memory goes later reads as gone from now on.
  void releaseHandle() { handles::release(handle_); }
  Handle handle_;
};

}  // namespace bd
