#pragma once
// Small building blocks for engine-core tests: a behaviour that writes its hooks into a shared
// journal, and a way to describe object trees in code.
#include <memory>
#include <string>
#include <vector>

#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"

namespace bd::testing {

using Journal = std::vector<std::string>;

// Writes "<label>.<hook>" for every hook it receives.
class Recorder : public Behaviour {
 public:
  Recorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override {
    ++updates;
    if (journalUpdates) note("update");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  int updates = 0;
  bool journalUpdates = false;

 private:
  void note(const char* hook) { journal_->push_back(label_ + "." + hook); }
  Journal* journal_;
  std::string label_;
};

inline ComponentSpec recorderSpec(Journal* journal, const std::string& label) {
  return ComponentSpec{"Recorder", [journal, label] { return std::make_unique<Recorder>(journal, label); }, nullptr};
}

inline TemplateNode node(std::string name, ArenaVector<TemplateNode> children = {}) {
  TemplateNode n;
  n.name = std::move(name);
  n.children = std::move(children);
  return n;
}

// Everything of a journal after the first `from` entries.
inline Journal since(const Journal& j, size_t from) { return Journal(j.begin() + static_cast<long>(from), j.end()); }

}  // namespace bd::testing
