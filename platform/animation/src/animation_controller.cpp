// Reading controller files: {"animator": {"parameters": ..., "states": ..., "transitions": ...,
// "initial": ...}}. Every mistake names the file and the field it is in.
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/animation/animation.h"
#include "platform/content/resources.h"

namespace bd {

namespace {

using Json = nlohmann::json;

// nlohmann's tree builder, keeping where a parse error was (a number overflow too) so that the
// message can name its line.
class PositionedDom : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  // Passing false to the base turns its exceptions off, so a syntax error arrives in parse_error
  // below and not as a nlohmann exception.
  explicit PositionedDom(Json& root) : json_sax_dom_parser(root, false) {}
  // Hides the base's handler of the same name: sax_parse is a template on the handler's type, so
  // it finds this one without a virtual call. Returning false stops the parse at the first error.
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) {
    failed = true;
    position = at;
    message = e.what();
    return false;
  }
  bool failed = false;
  std::size_t position = 0;
  std::string message;
};

int lineAt(std::string_view text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  int line = 1;
  for (std::size_t i = 0; i + 1 < end; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

class ControllerReader {
 public:
  explicit ControllerReader(const std::string& file) : file_(file) {}

  // Being noreturn lets a caller check, fail and then use the value on its next line without an
  // else.
  [[noreturn]] void fail(const std::string& field, const std::string& what) const {
    throw ContentError(file_ + ": " + field + ": " + what);
  }

  // Makes a misspelt key an error instead of a setting silently ignored. The value must already be
  // known to be an object, because it.key() throws for an iterator into anything else.
  void onlyKeys(const Json& object, const std::string& field, std::initializer_list<const char*> allowed) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* k : allowed) known = known || it.key() == k;
      if (!known) fail(field, "unknown key '" + it.key() + "'");
    }
  }
  // The reference points into the parent, so the parsed root has to outlive its use.
  const Json& object(const Json& parent, const char* key, const std::string& field) const {
    auto it = parent.find(key);
    if (it == parent.end()) fail(field, "missing");
    if (!it->is_object()) fail(field, "expected an object");
    return *it;
  }
  // An absent key gives null, which callers take as an empty list; a key that is present but holds
  // JSON null is still an error.
  const Json* optionalArray(const Json& parent, const char* key, const std::string& field) const {
    auto it = parent.find(key);
    if (it == parent.end()) return nullptr;
    if (!it->is_array()) fail(field, "expected an array");
    return &*it;
  }
  // Callers pass a null Json for a missing key, so absent, empty and wrongly typed names all end
  // in the same message.
  std::string name(const Json& value, const std::string& field) const {
    if (!value.is_string() || value.get<std::string>().empty()) fail(field, "expected a non-empty name");
    return value.get<std::string>();
  }
  bool boolean(const Json& value, const std::string& field) const {
    if (!value.is_boolean()) fail(field, "expected true or false");
    return value.get<bool>();
  }
  // A number read as a float: finite, and within the largest content number.
  float number(const Json& value, const std::string& field) const {
    if (!value.is_number()) fail(field, "expected a number");
    const double n = value.get<double>();
    // Checked as a double, before the narrowing to float, and written as a negated <= so that a
    // NaN would fail as well.
    if (!(std::fabs(n) <= kLargestContentNumber))
      fail(field, "number " + fmt::format("{:g}", n) + " is out of range (at most " + fmt::format("{:g}", kLargestContentNumber) +
                      " either way)");
    return static_cast<float>(n);
  }
  // Refuses negatives here and leaves the upper limit to number().
  float seconds(const Json& value, const std::string& field) const {
    if (!value.is_number() || value.get<double>() < 0) fail(field, "expected a duration in seconds (0 or more)");
    return number(value, field);
  }
  Vec3 vec3(const Json& value, const std::string& field) const {
    if (!value.is_array() || value.size() != 3) fail(field, "expected [x, y, z]");
    return Vec3(number(value[0], field), number(value[1], field), number(value[2], field));
  }

  // Fills the trigger and flag lists, whose indices the transitions later store, so this has to
  // run before readTransition. The two lists are checked for duplicates separately, so a trigger
  // and a flag may share a name.
  void readParameters(const Json& animator, AnimatorController& c) const {
    auto it = animator.find("parameters");
    if (it == animator.end()) return;
    const std::string field = "animator.parameters";
    if (!it->is_object()) fail(field, "expected an object");
    onlyKeys(*it, field, {"triggers", "flags"});
    if (const Json* triggers = optionalArray(*it, "triggers", field + ".triggers"))
      for (size_t i = 0; i < triggers->size(); ++i) {
        const std::string at = field + ".triggers[" + std::to_string(i) + "]";
        std::string n = name((*triggers)[i], at);
        // The search sees just the entries pushed so far, so it is the second of two equal names
        // that is reported.
        if (c.findTrigger(n) >= 0) fail(at, "trigger '" + n + "' is declared twice");
        c.triggers.push_back(std::move(n));
      }
    if (const Json* flags = optionalArray(*it, "flags", field + ".flags"))
      for (size_t i = 0; i < flags->size(); ++i) {
        const std::string at = field + ".flags[" + std::to_string(i) + "]";
        const Json& f = (*flags)[i];
        AnimatorFlag flag;
        // A flag is either a bare name or an object with a name and an optional default; without a
        // default, AnimatorFlag's own initial value stays.
        if (f.is_object()) {
          onlyKeys(f, at, {"name", "default"});
          flag.name = name(f.contains("name") ? f["name"] : Json(), at + ".name");
          if (f.contains("default")) flag.initial = boolean(f["default"], at + ".default");
        } else {
          flag.name = name(f, at);
        }
        if (c.findFlag(flag.name) >= 0) fail(at, "flag '" + flag.name + "' is declared twice");
        c.flags.push_back(std::move(flag));
      }
  }

  AnimatorState readState(const Json& s, const std::string& at) const {
    if (!s.is_object()) fail(at, "expected an object");
    onlyKeys(s, at, {"name", "clip", "loop", "slide"});
    AnimatorState state;
    state.name = name(s.contains("name") ? s["name"] : Json(), at + ".name");
    const bool hasClip = s.contains("clip");
    // Equal answers mean both keys are present or neither is, so one comparison refuses both
    // cases.
    if (hasClip == s.contains("slide")) fail(at, "a state has either a \"clip\" or a \"slide\"");
    if (hasClip) {
      const std::string clipName = name(s["clip"], at + ".clip");
      state.clip = findClip(clipName);
      if (!state.clip) fail(at + ".clip", "unknown clip '" + clipName + "'");
      // The clip's own setting is the default for a state that does not say whether it loops.
      state.loop = state.clip->loops;
    } else {
      const Json& slide = s["slide"];
      const std::string sf = at + ".slide";
      if (!slide.is_object()) fail(sf, "expected an object");
      onlyKeys(slide, sf, {"from", "to", "duration"});
      if (!slide.contains("to")) fail(sf + ".to", "missing");
      state.slideTo = vec3(slide["to"], sf + ".to");
      // With no "from", hasSlideFrom keeps its default, which tells a slide without a given start
      // from one that starts at zero.
      if (slide.contains("from")) {
        state.hasSlideFrom = true;
        state.slideFrom = vec3(slide["from"], sf + ".from");
      }
      state.slideDuration = slide.contains("duration") ? seconds(slide["duration"], sf + ".duration") : 0.3f;
      state.loop = false;
    }
    // Comes after both branches, so a written "loop" overrides the clip's setting as well as the
    // false given to slides.
    if (s.contains("loop")) state.loop = boolean(s["loop"], at + ".loop");
    return state;
  }

  // Turns a state's name into its index in c.states, so the states must have been read first.
  int stateRef(const AnimatorController& c, const Json& value, const std::string& field, bool allowAny) const {
    const std::string n = name(value, field);
    // Tested before the lookup, so as a source the word "Any" stands for the wildcard even if a
    // state has that name.
    if (allowAny && n == "Any") return AnimatorTransition::kAny;
    const int index = c.findState(n);
    if (index < 0) fail(field, "unknown state '" + n + "'");
    return index;
  }

  // Resolves names to indices. With states Idle and Run and one flag, moving, a transition from
  // Idle to Run on moving becomes from 0, to 1, flag 0, value true.
  AnimatorTransition readTransition(const AnimatorController& c, const Json& t, const std::string& at) const {
    if (!t.is_object()) fail(at, "expected an object");
    onlyKeys(t, at, {"from", "to", "trigger", "flag", "value"});
    AnimatorTransition tr;
    // Leaving out "from" means the same as writing "Any"; the target has no such wildcard and must
    // be a named state.
    tr.from = t.contains("from") ? stateRef(c, t["from"], at + ".from", true) : AnimatorTransition::kAny;
    if (!t.contains("to")) fail(at + ".to", "missing");
    tr.to = stateRef(c, t["to"], at + ".to", false);
    const bool hasTrigger = t.contains("trigger");
    // As with clip and slide, this refuses both conditions together and neither.
    if (hasTrigger == t.contains("flag")) fail(at, "a transition has either a \"trigger\" or a \"flag\"");
    if (hasTrigger) {
      if (t.contains("value")) fail(at + ".value", "only a flag condition has a value");
      const std::string n = name(t["trigger"], at + ".trigger");
      tr.trigger = c.findTrigger(n);
      if (tr.trigger < 0) fail(at + ".trigger", "trigger '" + n + "' is not declared in animator.parameters.triggers");
    } else {
      const std::string n = name(t["flag"], at + ".flag");
      tr.flag = c.findFlag(n);
      if (tr.flag < 0) fail(at + ".flag", "flag '" + n + "' is not declared in animator.parameters.flags");
      // A flag condition without a value waits for the flag to be true.
      tr.value = t.contains("value") ? boolean(t["value"], at + ".value") : true;
    }
    return tr;
  }

  // Parses the text, then builds the controller in the order the references need: parameters,
  // states, transitions, initial state. The first mistake throws, so a half-built controller is
  // never returned.
  AnimatorControllerPtr read(std::string_view text) const {
    Json root;
    PositionedDom dom(root);
    if (!Json::sax_parse(text.begin(), text.end(), &dom) || dom.failed)
      throw ContentError(file_ + ":" + std::to_string(lineAt(text, dom.position)) + ": not valid JSON: " + dom.message);
    if (!root.is_object()) fail("(file)", "expected an object with the key \"animator\"");
    onlyKeys(root, "(file)", {"animator"});
    const Json& animator = object(root, "animator", "animator");
    onlyKeys(animator, "animator", {"parameters", "states", "transitions", "initial", "crossFade"});

    auto c = std::make_shared<AnimatorController>();
    c->file = file_;
    readParameters(animator, *c);

    const Json* states = optionalArray(animator, "states", "animator.states");
    if (!states || states->empty()) fail("animator.states", "at least one state is needed");
    // The whole state list is read before any transition, so a transition may name states in any
    // order.
    for (size_t i = 0; i < states->size(); ++i) {
      const std::string at = "animator.states[" + std::to_string(i) + "]";
      AnimatorState s = readState((*states)[i], at);
      if (c->findState(s.name) >= 0) fail(at + ".name", "state '" + s.name + "' is declared twice");
      c->states.push_back(std::move(s));
    }
    if (const Json* transitions = optionalArray(animator, "transitions", "animator.transitions"))
      for (size_t i = 0; i < transitions->size(); ++i)
        c->transitions.push_back(readTransition(*c, (*transitions)[i], "animator.transitions[" + std::to_string(i) + "]"));

    // Without these two optional keys the controller keeps the defaults that AnimatorController
    // gives them.
    if (animator.contains("initial")) c->initial = stateRef(*c, animator["initial"], "animator.initial", false);
    if (animator.contains("crossFade")) c->crossFade = seconds(animator["crossFade"], "animator.crossFade");
    return c;
  }

 private:
  // A reference, not a copy: the reader must not outlive the string it was made with. parse()
  // keeps to this by using a temporary reader within one statement.
  const std::string& file_;
};

// Linear search for the first element of that name. The -1 for no match is what the reader's
// duplicate and unknown-name checks test for.
template <class List, class Name>
int indexByName(const List& list, std::string_view name, Name nameOf) {
  for (size_t i = 0; i < list.size(); ++i)
    if (nameOf(list[i]) == name) return static_cast<int>(i);
  return -1;
}

// A controller is known by its file and its text, so that a file changed on disk is read again;
// looking one up copies neither.
struct ControllerSource {
  std::string file;
  std::string text;
};
// The lookup key: it borrows the caller's strings, so a cache hit allocates nothing.
struct ControllerSourceView {
  std::string_view file;
  std::string_view text;
};
// Compares by file first and by text just when the files are equal, which gives the map one
// consistent order for both key types.
template <class A, class B>
bool sourceBefore(const A& a, const B& b) {
  return std::string_view(a.file) != std::string_view(b.file) ? std::string_view(a.file) < std::string_view(b.file)
                                                              : std::string_view(a.text) < std::string_view(b.text);
}
bool operator<(const ControllerSource& a, const ControllerSource& b) { return sourceBefore(a, b); }
// A lookup compares a stored key with a view in either order, so both mixed forms are needed.
bool operator<(const ControllerSource& a, const ControllerSourceView& b) { return sourceBefore(a, b); }
bool operator<(const ControllerSourceView& a, const ControllerSource& b) { return sourceBefore(a, b); }

}  // namespace

// Every animator of a level reads its controller as the level is built, most of them the same few
// files: a text read before is not parsed again (the controller is shared and never changed).
AnimatorControllerPtr AnimatorController::parse(std::string_view json, const std::string& file) {
  constexpr size_t kKeptControllers = 64;
  // The transparent std::less<> is what lets find() take a ControllerSourceView. There is no lock
  // around the map, so calls must not overlap.
  static std::map<ControllerSource, AnimatorControllerPtr, std::less<>> parsed;
  if (auto it = parsed.find(ControllerSourceView{file, json}); it != parsed.end()) return it->second;
  // If this throws, nothing has been stored yet, and the same bad text is parsed and reported
  // again next time.
  AnimatorControllerPtr controller = ControllerReader(file).read(json);
  // At 64 entries the whole map is emptied before the new one goes in. Controllers still in use
  // live on through their shared pointers; the rest are parsed again when next asked for.
  if (parsed.size() >= kKeptControllers) parsed.clear();
  parsed.emplace(ControllerSource{file, std::string(json)}, controller);
  return controller;
}

int AnimatorController::findState(std::string_view name) const {
  return indexByName(states, name, [](const AnimatorState& s) -> const std::string& { return s.name; });
}
int AnimatorController::findTrigger(std::string_view name) const {
  return indexByName(triggers, name, [](const std::string& s) -> const std::string& { return s; });
}
int AnimatorController::findFlag(std::string_view name) const {
  return indexByName(flags, name, [](const AnimatorFlag& f) -> const std::string& { return f.name; });
}

}  // namespace bd
