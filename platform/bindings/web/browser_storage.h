#pragma once
// The player's data in the browser's persistent storage: the page mounts it over the user-data
// folder and loads it before the game starts; every write to a store asks the page to save it
// (the page saves at most once per frame, and again when it is hidden).
#include <memory>

#include "platform/services/store.h"

namespace bd {

// Wraps a file store so that each committed write is saved to the browser's storage.
std::unique_ptr<KeyValueStore> savedToBrowser(std::unique_ptr<KeyValueStore> inner);

}  // namespace bd
