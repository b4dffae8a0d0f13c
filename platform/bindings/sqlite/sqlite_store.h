#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/services/store.h"

namespace bd {

// A store path that cannot be used at all: not a regular file, or held by another game.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws StoreError when the path exists but is not a regular file (a folder, a device, a pipe).
void checkStorePath(const std::string& path);

// How long opening waits for another writer to let go of the file.
inline constexpr int kStoreBusyMilliseconds = 5000;

// Backed by a database file (created with its folder when absent).
// - A file SQLite reports as not a database or damaged, and that fails the integrity check, is
//   moved aside (never deleted), one line names both paths, and the store starts empty.
// - A file that cannot be used for another reason (a full disk, an I/O error, a writer that holds
//   it for longer than busyMilliseconds) is left as it is: the run plays on the values that could
//   be read, kept in memory, and one line says so.
// - A path that exists but is not a regular file (a folder, a device, a pipe) throws StoreError.
std::unique_ptr<KeyValueStore> openFileStore(const std::string& path, int busyMilliseconds = kStoreBusyMilliseconds);

}  // namespace bd
