#pragma once
#include <memory>
#include <string>

#include "platform/services/store.h"

namespace bd {

// The player's store file, held by this game alone: an advisory lock on a file next to it
// (<path>.lock) is taken first and kept for the life of the store, so two games never race on one
// store. Throws StoreError, naming the file, when another game holds it (and as openFileStore does).
std::unique_ptr<KeyValueStore> openLockedFileStore(const std::string& path);

}  // namespace bd
