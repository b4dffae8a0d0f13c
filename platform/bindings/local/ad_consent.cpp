// The local stand-in for the mediation partners' consent: two flags in their own store.
#include "platform/services/consent.h"
#include "platform/bindings/local/local_ad_consent.h"

namespace bd {

namespace {

// These keys name the flags in the store and in the trace, so renaming one also loses the answers
// already saved under it.
constexpr const char* kUserConsent = "partner1.userConsent";
constexpr const char* kGdprConsent = "partner2.gdprConsent";

class LocalAdConsent final : public AdConsent {
 public:
  // Owns the store but only points to the trace, which must outlive this object.
  LocalAdConsent(std::unique_ptr<KeyValueStore> flags, Trace& trace) : flags_(std::move(flags)), trace_(&trace) {}
  void setUserConsent(bool given) override { set(kUserConsent, given); }
  void setGdprConsent(bool given) override { set(kGdprConsent, given); }
  // Only a stored 1 counts as consent.
  bool userConsent() override { return flags_->getInt(kUserConsent) == 1; }
  bool gdprConsent() override { return flags_->getInt(kGdprConsent) == 1; }

 private:
  // Each call is traced, even one that leaves the flag as it was. The store is updated first.
  void set(const char* key, bool given) {
    flags_->setInt(key, given ? 1 : 0);
    trace_->record("consent", {{"flag", key}, {"value", given}});
  }
  std::unique_ptr<KeyValueStore> flags_;
  Trace* trace_;
};

}  // namespace

std::unique_ptr<AdConsent> makeLocalAdConsent(std::unique_ptr<KeyValueStore> flags, Trace& trace) {
  return std::make_unique<LocalAdConsent>(std::move(flags), trace);
}

}  // namespace bd
