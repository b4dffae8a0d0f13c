#pragma once
// The engine: one scene, the frame clock, timed sequences, tweens, input, the store, the random
// generator, the trace and the facility modules (physics, audio, rendering...). runFrame runs one
// frame in this order:
//   1 input (and the modules' frame updates)   2 fixed physics steps (50 Hz)   3 onStart   4 onUpdate   5 timed sequences
//   6 tweens   7 deferred destruction and scene load   8 render
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/input/input.h"
#include "platform/core/random.h"
#include "platform/content/resources.h"
#include "platform/render/rendering.h"
#include "platform/core/scene.h"
#include "platform/services/store.h"
#include "platform/core/trace.h"
#include "platform/core/tween.h"

namespace bd {

class Engine;

// What the last frame's logic cost on the machine's clock, in microseconds.
struct FrameCost {
  double updateUs = 0;   // all of runFrame: input, fixed steps, starts, updates, sequences, tweens, destruction
  double physicsUs = 0;  // the fixed steps' share of it
};

// A facility that takes part in the frame.
class Module {
 public:
  virtual ~Module() = default;
  // Once a frame, after input and before the physics steps (service notifications, for example).
  virtual void frameUpdate(Engine&) {}
  virtual void fixedStep(Engine&, float /*dt*/) {}
  virtual void render(Engine&) {}
  // The scene is about to be emptied for a scene load or shutdown.
  virtual void sceneClearing(Engine&) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Scene& scene() { return *scene_; }
  Clock& clock() { return clock_; }
  SequenceRunner& sequences() { return sequences_; }
  Tweens& tweens() { return tweens_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  RenderSettings& renderSettings() { return render_; }
  KeyValueStore& store() { return *store_; }
  // Content by path; set up by the app or test (null until then).
  Resources* resources() const { return resources_; }
  void setResources(Resources* r) { resources_ = r; }
  // Every write of the store is recorded in the trace.
  void setStore(std::unique_ptr<KeyValueStore> store);

  // Writes a material's named float (the gauge's "_Fill") and records it in this engine's trace.
  void setMaterialFloat(Material& material, const std::string& property, float value);

  // The camera of the first active object tagged "MainCamera" that has one.
  Camera* mainCamera();

  template <class T, class... Args>
  T& addModule(Args&&... args) {
    auto m = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *m;
    modules_.push_back(std::move(m));
    return ref;
  }
  // Installs a module a factory made.
  template <class T>
  T& addModule(std::unique_ptr<T> m) {
    T& ref = *m;
    modules_.push_back(std::move(m));
    return ref;
  }
  template <class T>
  T* module() const {
    for (auto& m : modules_)
      if (auto* t = castOrNull<T>(*m)) return t;
    return nullptr;
  }

  // Scenes by build index, built by the loader the app or test installs.
  using SceneLoader = std::function<void(Engine&, int)>;
  void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
  // Replaces the scene at the end of the frame (objects kept across loads stay).
  void loadScene(int buildIndex);
  // Replaces it at once (start-up).
  void loadSceneNow(int buildIndex);
  int sceneIndex() const { return sceneIndex_; }

  void runFrame(float seconds);
  void render();
  const FrameCost& frameCost() const { return frameCost_; }
  // Called at the start of every frame, once its clock has advanced and before touches are
  // dispatched: a scripted run applies its inputs there, so what they cause carries the frame's time.
  void setFrameStartHook(std::function<void()> hook) { frameStartHook_ = std::move(hook); }

  float fixedDeltaTime = 0.02f;
  int maxFixedStepsPerFrame = 5;

 private:
  Clock clock_;
  Trace trace_;
  SequenceRunner sequences_{clock_};
  Tweens tweens_{&trace_};
  Input input_;
  Random random_;
  RenderSettings render_;
  std::unique_ptr<KeyValueStore> store_;
  Resources* resources_ = nullptr;
  std::vector<std::unique_ptr<Module>> modules_;
  std::unique_ptr<Scene> scene_;
  SceneLoader sceneLoader_;
  std::function<void()> frameStartHook_;
  int sceneIndex_ = -1;
  int pendingScene_ = -1;
  float fixedAccumulator_ = 0;
  FrameCost frameCost_;
  int logSink_ = 0;
};

}  // namespace bd
