/*
 * Reads timed steps from JSON lines, checks them all up front and plays them into a running
 * engine. load() fetches the text, parse() turns each line into a step and sorts the steps by
 * time, and applyDue() hands the due ones to apply() in that order. apply() relies on the checks
 * in parse(): it uses component types and operations without testing them again. A malformed
 * scenario throws before anything runs, while a step whose target is absent during the run is
 * logged or recorded and the run goes on.
 */
#include "platform/bindings/headless/scenario.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/ads.h"
#include "platform/bindings/headless/dump.h"
#include "platform/core/describe.h"
#include "platform/input/device.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/content/resources.h"
#include "platform/ui/ui.h"
#include "platform/bindings/local/local_ad_network.h"

namespace bd {

namespace {
// Far past any point of the 1080 x 1920 screen.
constexpr double kMaxScreenPixels = 1e6;

// "fail" only sets a flag for the next show, so it needs no video on screen, while "finish" and
// "close" do. The last branch can take "close" for granted because parse() admits just these three
// events.
void applyAdEvent(Engine& engine, const ScenarioStep& s, const std::string& where) {
  LocalAdNetwork* network = engine.module<LocalAdNetwork>();
  if (!network) {
    logLine(where + "no local ad network to take the ad event");
    return;
  }
  if (s.event == "fail") {
    network->settings().failNextShow = true;
  } else if (!network->videoPlaying()) {
    logLine(where + "no video is playing to " + s.event);
  } else if (s.event == "finish") {
    network->finishCountdown();
  } else {
    network->closeVideo();
  }
}

// Being noreturn, it lets the callers use an iterator or pointer straight after the check that
// would have failed.
[[noreturn]] void fail(const std::string& name, int line, const std::string& what) {
  throw ContentError(name + ":" + std::to_string(line) + ": " + what);
}

std::string requireString(const nlohmann::json& j, const char* key, const std::string& name, int line) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) fail(name, line, std::string("\"") + key + "\" must be a string");
  return it->get<std::string>();
}

// A number no larger than limit either way: times and distances far past any run are refused
// before they reach a float or a frame count.
double requireNumber(const nlohmann::json& j, const char* key, const std::string& name, int line, double limit) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) fail(name, line, std::string("\"") + key + "\" must be a number");
  const double value = it->get<double>();
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // as well. With a limit of 1e6, -1000000 passes and 1000001 does not.
  if (!(std::fabs(value) <= limit)) fail(name, line, std::string("\"") + key + "\" must be within " + fmt::format("{:g}", limit) + " either way");
  return value;
}
}  // namespace

Scenario Scenario::load(const std::string& path) {
  // A device would be read for ever; a pipe ends when its writer closes it.
  std::error_code ec;
  // The error-code overload does not throw. A path that does not exist passes the next check and
  // is reported by the failed open below.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) && status.type() != std::filesystem::file_type::fifo)
    throw ContentError("the scenario file '" + path + "' is not a regular file or a pipe");
  std::ifstream in(path);
  if (!in) throw ContentError("cannot read the scenario file '" + path + "'");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), path);
}

Scenario Scenario::parse(const std::string& text, const std::string& name) {
  Scenario s;
  s.name_ = name;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Blank lines are counted before they are skipped, so the number in a message matches the line
    // in an editor. The "\r" in the set makes an empty line with a Windows ending count as blank.
    ++line;
    if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;
    nlohmann::json j;
    try {
      j = nlohmann::json::parse(raw);
    } catch (const nlohmann::json::exception& e) {
      // Rethrown as a ContentError so that the message carries the scenario's name and line; the
      // parser sees one line at a time and knows neither.
      fail(name, line, std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) fail(name, line, "each line must be a JSON object");
    ScenarioStep step;
    step.line = line;
    // A step without "at" gets time 0, not the time of the line above it. After the sort it
    // therefore comes before every step with a later time, wherever it stands in the file.
    step.at = j.contains("at") ? requireNumber(j, "at", name, line, kMaxRunSeconds) : 0.0;
    if (step.at < 0) fail(name, line, "\"at\" must not be negative");
    step.action = requireString(j, "do", name, line);
    const std::string& a = step.action;
    if (a == "call") {
      step.component = requireString(j, "component", name, line);
      step.op = requireString(j, "op", name, line);
      // The type must already be registered when the scenario is parsed. A misspelt component or
      // operation then stops the load instead of surfacing in the middle of a run.
      const TypeInfo* t = Registry::instance().find(step.component);
      if (!t) fail(name, line, "unknown component type \"" + step.component + "\"");
      if (!t->op(step.op)) fail(name, line, "component " + step.component + " has no operation \"" + step.op + "\"");
    } else if (a == "press") {
      step.object = requireString(j, "object", name, line);
    } else if (a == "down") {
      step.x = static_cast<float>(requireNumber(j, "x", name, line, kMaxScreenPixels));
      step.y = static_cast<float>(requireNumber(j, "y", name, line, kMaxScreenPixels));
    } else if (a == "move") {
      step.dx = static_cast<float>(requireNumber(j, "dx", name, line, kMaxScreenPixels));
    } else if (a == "up") {
    } else if (a == "network") {
      step.state = requireString(j, "state", name, line);
      if (step.state != "online" && step.state != "offline") fail(name, line, "\"state\" must be \"online\" or \"offline\"");
    } else if (a == "dump") {
      // When a dump names both a component and an object, the component wins and the object is not
      // read.
      if (j.contains("component")) {
        step.component = requireString(j, "component", name, line);
        if (!Registry::instance().find(step.component)) fail(name, line, "unknown component type \"" + step.component + "\"");
      } else {
        step.object = requireString(j, "object", name, line);
      }
    } else if (a == "ad") {
      step.event = requireString(j, "event", name, line);
      if (step.event != "finish" && step.event != "close" && step.event != "fail")
        fail(name, line, "\"event\" must be \"finish\", \"close\" or \"fail\"");
    } else {
      fail(name, line, "unknown action \"" + a + "\" (call, press, down, move, up, network, dump, ad)");
    }
    s.steps_.push_back(std::move(step));
  }
  // The sort must be stable: steps with equal times keep their file order, so a "down" and an "up"
  // both at 2 are still applied as a press followed by a release.
  std::stable_sort(s.steps_.begin(), s.steps_.end(), [](const ScenarioStep& x, const ScenarioStep& y) { return x.at < y.at; });
  return s;
}

// next_ only moves forward, so a step that has been applied does not run again. The 1e-6 allowance
// absorbs rounding in the frame time: a step at 0.5 is still due when the thirtieth frame's end
// comes out as 0.4999999. Several steps may fall due in one call.
void Scenario::applyDue(Engine& engine, double frameTime) {
  while (next_ < steps_.size() && steps_[next_].at <= frameTime + 1e-6) {
    apply(engine, steps_[next_]);
    ++next_;
  }
}

void Scenario::apply(Engine& engine, const ScenarioStep& s) {
  // Built only for a message: a step that goes as planned allocates nothing.
  const auto where = [&] { return name_ + ":" + std::to_string(s.line) + ": "; };
  Scene& scene = engine.scene();
  if (s.action == "call") {
    const TypeInfo* t = Registry::instance().find(s.component);
    // t cannot be null here, since parse() found the same type in the registry. The component is
    // looked up when the step runs, so it may belong to an object created during play.
    Component* c = scene.findObjectOfType(*t);
    if (!c) {
      logLine(where() + "no active " + s.component + " to call " + s.op + " on");
      return;
    }
    try {
      t->op(s.op)->call(*c);
    } catch (const std::exception& e) {
      // A standard exception from the operation is handed to the scene with the component and the
      // operation's name.
      scene.reportHookError(*c, s.op.c_str(), e);
    }
  } else if (s.action == "press") {
    GameObject* o = scene.find(s.object);
    if (!o) {
      logLine(where() + "no active object named \"" + s.object + "\" to press");
    } else if (!pressButton(*o)) {
      logLine(where() + "\"" + s.object + "\" is not a button that can be pressed");
    }
  } else if (s.action == "down") {
    engine.input().feedDown(Vec2(s.x, s.y));
  } else if (s.action == "move") {
    engine.input().feedMove(s.dx);
  } else if (s.action == "up") {
    engine.input().feedUp();
  } else if (s.action == "network") {
    // The Device module is optional; without one the step is logged and has no effect.
    if (Device* device = engine.module<Device>())
      device->overrideNetwork(s.state == "online");
    else
      logLine(where() + "no device to take the network state");
  } else if (s.action == "ad") {
    applyAdEvent(engine, s, where());
  } else if (s.action == "dump") {
    if (!s.component.empty()) {
      const TypeInfo* t = Registry::instance().find(s.component);
      // With no such component the dump is still recorded, with null fields, so the trace shows
      // that the step ran and found nothing.
      Component* c = scene.findObjectOfType(*t);
      if (c)
        engine.trace().record("dump", dumpComponent(*c));
      else
        engine.trace().record("dump", {{"component", s.component}, {"fields", nullptr}});
    } else {
      // An object that is not found is recorded as inactive and without a pose, which sets it
      // apart from a full dump.
      GameObject* o = scene.find(s.object);
      if (o)
        engine.trace().record("dump", dumpObject(*o));
      else
        engine.trace().record("dump", {{"object", s.object}, {"active", false}});
    }
  }
}

}  // namespace bd
