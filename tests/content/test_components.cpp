/*
 * Registers two test-only components and ties their members to strings, so content can set fields
 * and bind an operation without knowing the C++ types. goCalls is described as state rather than
 * as a field, which keeps the counter apart from what content sets.
 */
#include "test_components.h"

namespace bd::testing {

BD_REGISTER(LoaderProbe)
void LoaderProbe::describe(Describer<LoaderProbe>& d) {
  // The three names for mode follow the declaration order of LoopMode, so a change to either list
  // needs the same change in the other.
  d.field("flag", &LoaderProbe::flag)
      .field("laps", &LoaderProbe::laps)
      .field("speed", &LoaderProbe::speed)
      .field("label", &LoaderProbe::label)
      .field("offset", &LoaderProbe::offset)
      .field("tint", &LoaderProbe::tint)
      .field("turn", &LoaderProbe::turn)
      .field("mode", &LoaderProbe::mode, {"Loop", "Reverse", "Stop"})
      .field("target", &LoaderProbe::target)
      .field("anchor", &LoaderProbe::anchor)
      .field("partner", &LoaderProbe::partner)
      .field("spawn", &LoaderProbe::spawn)
      .field("material", &LoaderProbe::material)
      .field("clip", &LoaderProbe::clip)
      .field("icon", &LoaderProbe::icon)
      .field("waypoints", &LoaderProbe::waypoints)
      .field("weights", &LoaderProbe::weights)
      .field("words", &LoaderProbe::words)
      .state("goCalls", &LoaderProbe::goCalls)
      .op("Go", &LoaderProbe::Go);
}

BD_REGISTER(LoaderButton)
void LoaderButton::describe(Describer<LoaderButton>& d) {
  d.field("targets", &LoaderButton::targets).field("operations", &LoaderButton::operations);
}

}  // namespace bd::testing
