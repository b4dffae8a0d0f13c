#pragma once
#include <memory>

#include "platform/core/trace.h"
#include "platform/services/consent.h"
#include "platform/services/store.h"

namespace bd {

// Keeps the flags in a store of its own, apart from the game's progress, and records each change
// in the trace.
std::unique_ptr<AdConsent> makeLocalAdConsent(std::unique_ptr<KeyValueStore> flags, Trace& trace);

}  // namespace bd
