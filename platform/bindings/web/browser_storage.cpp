/*
 * Wraps a store so that a successful write also asks the page to save, while reads go straight
 * through to the inner store.
 */
#include "platform/bindings/web/browser_storage.h"

#include <emscripten.h>

namespace bd {

namespace {

// A page that defines no bdSaveStorage is passed over silently.
EM_JS(void, requestStorageSave, (), {
  if (Module.bdSaveStorage) Module.bdSaveStorage();
});

class BrowserSavedStore final : public KeyValueStore {
 public:
  explicit BrowserSavedStore(std::unique_ptr<KeyValueStore> inner) : inner_(std::move(inner)) {}
  int getInt(const std::string& key) override { return inner_->getInt(key); }
  // Only a committed write is worth saving.
  bool setInt(const std::string& key, int value) override {
    const bool written = inner_->setInt(key, value);
    if (written) requestStorageSave();
    return written;
  }
  bool hasKey(const std::string& key) override { return inner_->hasKey(key); }
  std::vector<std::pair<std::string, int>> all() override { return inner_->all(); }

 private:
  std::unique_ptr<KeyValueStore> inner_;
};

}  // namespace

// Takes ownership of inner, which must not be null, since every call is forwarded to it unchecked.
std::unique_ptr<KeyValueStore> savedToBrowser(std::unique_ptr<KeyValueStore> inner) {
  return std::make_unique<BrowserSavedStore>(std::move(inner));
}

}  // namespace bd
