/*
 * Provides an in-memory key-value store and a wrapper that records writes in a trace. The wrapper
 * forwards each call to the store it owns, so the two can be stacked: makeMemoryStore builds the
 * inner store and traced takes it over.
 */
#include "platform/services/store.h"

#include <map>

#include "platform/core/trace.h"

namespace bd {

namespace {

class MemoryStore final : public KeyValueStore {
 public:
  MemoryStore(std::map<std::string, int> values, bool keepsWrites) : values_(std::move(values)), keepsWrites_(keepsWrites) {}
  int getInt(const std::string& key) override {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }
  bool setInt(const std::string& key, int value) override {
    // The value is stored whatever keepsWrites_ says; only the returned flag differs, so a later
    // getInt still sees it.
    values_[key] = value;
    return keepsWrites_;
  }
  bool hasKey(const std::string& key) override { return values_.count(key) != 0; }
  // std::map iterates in key order, which gives the ordering that callers of all() are promised.
  std::vector<std::pair<std::string, int>> all() override { return {values_.begin(), values_.end()}; }

 private:
  std::map<std::string, int> values_;
  bool keepsWrites_;
};

class TracedStore final : public KeyValueStore {
 public:
  TracedStore(std::unique_ptr<KeyValueStore> inner, Trace& trace) : inner_(std::move(inner)), trace_(&trace) {}
  int getInt(const std::string& key) override { return inner_->getInt(key); }
  bool setInt(const std::string& key, int value) override {
    // The inner store writes first because the trace entry needs to know whether the value was
    // kept.
    const bool kept = inner_->setInt(key, value);
    trace_->store(key, value, kept);
    return kept;
  }
  bool hasKey(const std::string& key) override { return inner_->hasKey(key); }
  std::vector<std::pair<std::string, int>> all() override { return inner_->all(); }

 private:
  std::unique_ptr<KeyValueStore> inner_;
  // Not owned: the trace must outlive this store.
  Trace* trace_;
};

}  // namespace

std::unique_ptr<KeyValueStore> makeMemoryStore(std::map<std::string, int> values, bool keepsWrites) {
  return std::make_unique<MemoryStore>(std::move(values), keepsWrites);
}

std::unique_ptr<KeyValueStore> traced(std::unique_ptr<KeyValueStore> inner, Trace& trace) {
  return std::make_unique<TracedStore>(std::move(inner), trace);
}

}  // namespace bd
