#pragma once
// The parts of the game both runs share: where the player's data is kept, the facility modules
// that do not depend on a window (UI input, both physics worlds, consent, ads, review, analytics),
// the device overrides of the command line and the player's store with its presets.
#include <memory>
#include <string>

#include "app/options.h"
#include "platform/input/device.h"
#include "platform/engine.h"

namespace bd {

// Files of the player's data; an empty path keeps that data in memory only.
struct SaveFiles {
  std::string store;      // the game's progress and switches
  std::string consent;    // the ad partners' consent flags, apart from the progress
  std::string analytics;  // the analytics client's event log
  std::string cache;      // a folder for what can be made again (empty: nothing is kept)
};

// A windowed run keeps everything in the user-data folder (its cache in the user's cache folder),
// or everything next to --store.
SaveFiles windowedSaveFiles(const Options& o);
// A headless run leaves the player's data alone: memory only, or the --store file.
SaveFiles headlessSaveFiles(const Options& o);

// The player's store (a file, or memory), with the --set keys written into it. The file is this
// game's alone while it runs: StoreError when another game holds it or it is not a regular file.
std::unique_ptr<KeyValueStore> openPlayerStore(const SaveFiles& files, const Options& o);

// --platform and --network.
void applyDeviceOverrides(Device& device, const Options& o);

// Installs the modules that are the same in a window and headless.
void addSharedModules(Engine& engine, const Options& o, const SaveFiles& files);

}  // namespace bd
