/*
 * Passes the length in milliseconds to the browser as a double, which JavaScript receives as a
 * plain number.
 */
#include "platform/bindings/web/web_vibration.h"

#include <emscripten.h>

namespace bd {

namespace {
EM_JS(void, vibrateInPage, (double ms), {
  if (typeof navigator !== "undefined" && navigator.vibrate) navigator.vibrate(ms);
});
}  // namespace

void WebVibration::vibrate(int64_t ms) { vibrateInPage(static_cast<double>(ms)); }

}  // namespace bd
