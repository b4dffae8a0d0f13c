#pragma once
// The key-value store: signed 32-bit integers by case-sensitive string key, 0 when absent. Every
// write is committed at once; there is no flush. A write the store cannot keep (a full disk) is
// still read back for the rest of the run, and setInt says it was not kept.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bd {

class Trace;

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual int getInt(const std::string& key) = 0;
  // False when the value could not be written where the store keeps it.
  virtual bool setInt(const std::string& key, int value) = 0;
  virtual bool hasKey(const std::string& key) = 0;
  // Every stored key with its value, by key.
  virtual std::vector<std::pair<std::string, int>> all() = 0;
};

// Kept in memory only (tests, and the fallback when no file can be had), starting from the values
// given. With keepsWrites false every write is still read back but reported as not kept (a store
// file that cannot be written, played from what it held).
std::unique_ptr<KeyValueStore> makeMemoryStore(std::map<std::string, int> values = {}, bool keepsWrites = true);

// Wraps a store so that every write is also recorded in the trace (with "ok": false when it
// failed).
std::unique_ptr<KeyValueStore> traced(std::unique_ptr<KeyValueStore> inner, Trace& trace);

}  // namespace bd
