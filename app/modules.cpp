/*
 * Chooses where a run's data lives and installs what both kinds of run have in common. The two
 * save-file functions only work out paths; openPlayerStore and addSharedModules use them later,
 * and an empty store or consent path becomes a store in memory. The player's store is opened under
 * a lock, the consent store without one.
 */
#include "app/modules.h"

#include <filesystem>

#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/bindings/box2d/box2d_physics.h"
#include "platform/bindings/bullet/bullet_physics.h"
#include "platform/bindings/sdl/sdl_app.h"
#include "platform/services/consent.h"
#include "platform/core/log.h"
#include "platform/services/review.h"
#include "platform/services/store.h"
#include "platform/ui/src/ui_input.h"
#include "platform/bindings/local/local_ad_network.h"
#include "platform/bindings/local/local_review_service.h"
#include "platform/bindings/local/local_analytics.h"
#include "platform/bindings/local/local_ad_consent.h"
#include "platform/bindings/sqlite/sqlite_store.h"
#include "platform/bindings/sqlite/store_lock.h"
#ifdef __EMSCRIPTEN__
#include "platform/bindings/web/browser_storage.h"
#endif

namespace bd {

namespace {

// In a browser a store's file is in memory until the page saves it: every write asks for that.
std::unique_ptr<KeyValueStore> savedWhereKept(std::unique_ptr<KeyValueStore> store) {
#ifdef __EMSCRIPTEN__
  return savedToBrowser(std::move(store));
#else
  return store;
#endif
}

std::unique_ptr<KeyValueStore> openStore(const std::string& file) {
  // Only a store with a file is wrapped for the browser; one in memory has nothing to save.
  return file.empty() ? makeMemoryStore() : savedWhereKept(openFileStore(file));
}

LocalAdSettings adSettings(AdBehaviour ads) {
  LocalAdSettings s;
  // Fail leaves fill true, so a video loads first and fails only when it is shown. NoFill turns
  // off fill alone.
  s.fill = ads != AdBehaviour::NoFill;
  s.failShows = ads == AdBehaviour::Fail;
  return s;
}

}  // namespace

SaveFiles windowedSaveFiles(const Options& o) {
  const std::string store = o.storeFile.empty() ? userDataFile("prefs.db") : o.storeFile;
  // Without a data folder every path is returned empty, the drawing cache's included.
  if (store.empty()) {
    logLine("no folder for the player's data: progress is kept only while the game runs");
    return {};
  }
  // With --store /tmp/a/save.db the other files become /tmp/a/consent.db, /tmp/a/analytics.log and
  // the folder /tmp/a/drawn. Without --store the cache has a root of its own, and if that is empty
  // the cache is left out while the data files stay.
  const std::filesystem::path folder = std::filesystem::path(store).parent_path();
  const std::filesystem::path cacheRoot = o.storeFile.empty() ? std::filesystem::path(userCacheFolder()) : folder;
  const std::string cache = cacheRoot.empty() ? "" : (cacheRoot / "drawn").string();
  return {store, (folder / "consent.db").string(), (folder / "analytics.log").string(), cache};
}

// Even with --store only the progress gets a file; consent, event log and cache keep empty paths.
SaveFiles headlessSaveFiles(const Options& o) { return {o.storeFile, "", "", ""}; }

std::unique_ptr<KeyValueStore> openPlayerStore(const SaveFiles& files, const Options& o) {
  std::unique_ptr<KeyValueStore> store = files.store.empty() ? makeMemoryStore() : savedWhereKept(openLockedFileStore(files.store));
  // Presets are written after the store is opened, so they replace saved values, and a key given
  // twice ends with its last value.
  for (const auto& [key, value] : o.presets) store->setInt(key, value);
  return store;
}

void applyDeviceOverrides(Device& device, const Options& o) {
  // An empty text means the option was not given, and the device keeps what it reports itself.
  // Other texts have passed the command line's list of allowed words.
  if (!o.platform.empty()) device.overridePlatform(parsePlatform(o.platform));
  if (!o.network.empty()) device.overrideNetwork(parseNetworkState(o.network));
}

void addSharedModules(Engine& engine, const Options& o, const SaveFiles& files) {
  engine.addModule<UiInput>();
  engine.addModule<BulletPhysics>();
  engine.addModule<Box2DPhysics>();
  engine.addModule(makeLocalAdConsent(openStore(files.consent), engine.trace()));
  engine.addModule<LocalAdNetwork>(engine, adSettings(o.ads));
  engine.addModule<LocalReviewService>(engine);
  engine.addModule<LocalAnalytics>(engine, files.analytics);
}

}  // namespace bd
