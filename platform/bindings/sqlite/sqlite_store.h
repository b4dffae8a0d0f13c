#pragma once
#include <memory>
#include <string>

#include "platform/services/store.h"

namespace bd {

// Backed by a database file. A file that cannot be opened or is not a valid store is moved aside
// (never deleted), one line names both paths, and the store starts empty.
std::unique_ptr<KeyValueStore> openFileStore(const std::string& path);

}  // namespace bd
