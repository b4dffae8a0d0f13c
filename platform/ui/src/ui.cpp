/*
 * Describes the UI components, keeps a list of live canvases, and turns button presses into calls
 * on other components. A button pairs targets[i] with operations[i], an operation being text such
 * as Door.Open. The same resolve step serves both bindingErrors, which gathers the problems as
 * text, and press, which throws on the first one. pressButton is the guarded way in: it checks
 * that the button can be pressed and hands exceptions to the scene.
 */
#include "platform/ui/ui.h"

#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/content/resources.h"

namespace bd {

BD_REGISTER(Canvas)
void Canvas::describe(Describer<Canvas>& d) { d.field("sortOrder", &Canvas::sortOrder); }

namespace {
// Never destroyed: a canvas may still go while the process exits.
std::vector<const Canvas*>& canvasesAlive() {
  static auto* alive = [] {
    auto* list = new std::vector<const Canvas*>();
    list->reserve(16);  // a scene has a few: making one in a level build allocates nothing
    return list;
  }();
  return *alive;
}
}  // namespace

Canvas::Canvas() { canvasesAlive().push_back(this); }

Canvas::~Canvas() {
  auto& alive = canvasesAlive();
  // Later entries move down, so the list stays in order of construction. Callers of all() hold a
  // reference to this same vector, so destroying a canvas while iterating over it invalidates
  // their iterators.
  alive.erase(std::find(alive.begin(), alive.end(), this));
}

const std::vector<const Canvas*>& Canvas::all() { return canvasesAlive(); }

BD_REGISTER(UiRect)
void UiRect::describe(Describer<UiRect>& d) {
  d.field("size", &UiRect::size)
      .field("pivot", &UiRect::pivot)
      .field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .state("rectSize", &UiRect::rectSize);
}

BD_REGISTER(Image)
void Image::describe(Describer<Image>& d) {
  d.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("fillAmount", &Image::fillAmount)
      .field("fillMethod", &Image::fillMethod, {"None", "Horizontal", "Vertical", "Radial360"})
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("raycastTarget", &Image::raycastTarget);
}

BD_REGISTER(Text)
void Text::describe(Describer<Text>& d) {
  d.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment, {"Left", "Center", "Right"});
}

// Assigning the text field directly leaves no trace record; this does. The record's values are
// built only when tracing is enabled.
void Text::setText(std::string value) {
  text = std::move(value);
  Trace& trace = engine().trace();
  if (trace.enabled()) trace.record("text", {{"object", gameObject().name()}, {"value", text}});
}

BD_REGISTER(Button)
void Button::describe(Describer<Button>& d) {
  d.field("targets", &Button::targets)
      .field("operations", &Button::operations)
      .field("interactable", &Button::interactable)
      .field("pressedColor", &Button::pressedColor)
      .field("pressedScale", &Button::pressedScale);
}

namespace {

// Neither pointer is owned. Both are set only when resolve returns an empty string; after a
// failure op may be set while component is still null.
struct Binding {
  Component* component = nullptr;
  const OpInfo* op = nullptr;
};

// Resolves binding i; on failure returns the reason (without the button's name). Texts are made
// only for a failure: a press resolves its bindings every time.
std::string resolve(const Button& b, size_t i, Binding& out) {
  const std::string& operation = b.operations[i];
  const auto quoted = [&] { return "operation \"" + operation + "\""; };
  // Operations may outnumber targets, so the index is checked before targets is read.
  if (i >= b.targets.size()) return quoted() + " has no target";
  GameObject* target = b.targets[i].get();
  if (!target) return quoted() + " has no target (target " + std::to_string(i) + " is missing)";
  const size_t dot = operation.find('.');
  // The first dot splits the name, and both sides must be non-empty: Door.Open gives Door and
  // Open, while Door, .Open and Door. are refused. With A.B.C the operation is B.C.
  if (dot == std::string::npos || dot == 0 || dot + 1 == operation.size())
    return quoted() + " on \"" + target->name() + "\" is not written ComponentType.Operation";
  // Both views point into the button's own operation string, so no text is copied; they are valid
  // only while that string is unchanged.
  const std::string_view typeName = std::string_view(operation).substr(0, dot), opName = std::string_view(operation).substr(dot + 1);
  const TypeInfo* type = Registry::instance().find(typeName);
  if (!type) return quoted() + " on \"" + target->name() + "\": there is no component type \"" + std::string(typeName) + "\"";
  out.op = type->op(opName);
  if (!out.op) {
    std::string known;
    for (const OpInfo* o : type->allOps()) known += (known.empty() ? "" : ", ") + o->name;
    return quoted() + " on \"" + target->name() + "\": " + std::string(typeName) + " has no operation \"" + std::string(opName) +
           "\"" + (known.empty() ? " (it has none)" : " (it has " + known + ")");
  }
  // The operation is looked up on the type before the component is sought on the target, so a
  // misspelt operation is reported even if the target lacks the component.
  out.component = target->getComponentByType(*type);
  if (!out.component) return quoted() + ": target \"" + target->name() + "\" has no " + std::string(typeName);
  return {};
}

}  // namespace

std::vector<std::string> Button::bindingErrors() const {
  std::vector<std::string> errors;
  const std::string who = "button \"" + gameObject().name() + "\": ";
  // Only surplus targets need this check, since an operation without a target is reported by
  // resolve. Three targets and two operations give this message; one target and two operations
  // give an error for the second operation.
  if (targets.size() > operations.size())
    errors.push_back(who + std::to_string(targets.size()) + " targets but " + std::to_string(operations.size()) + " operations");
  for (size_t i = 0; i < operations.size(); ++i) {
    Binding binding;
    if (std::string why = resolve(*this, i, binding); !why.empty()) errors.push_back(who + why);
  }
  return errors;
}

// Works in two passes: every binding is resolved before any operation is called, so a bad one
// throws with nothing yet run. An exception from an operation itself stops the ones after it, but
// those already called stay done.
void Button::press() {
  // A button's few bindings are resolved on the stack; a long list takes the heap.
  constexpr size_t kInline = 8;
  Binding inlineBindings[kInline];
  std::vector<Binding> more;
  Binding* bindings = inlineBindings;
  if (operations.size() > kInline) {
    more.resize(operations.size());
    bindings = more.data();
  }
  for (size_t i = 0; i < operations.size(); ++i)
    if (std::string why = resolve(*this, i, bindings[i]); !why.empty())
      throw ContentError("button \"" + gameObject().name() + "\": " + why);
  // Destruction waits for the end of the frame, so every resolved component outlives the calls.
  for (size_t i = 0; i < operations.size(); ++i) bindings[i].op->call(*bindings[i].component);
}

// Returns false when the object has no button, or the button is inactive, disabled or not
// interactable. True means the press was attempted, even if it threw: the error goes to the scene
// and does not reach the caller.
bool pressButton(GameObject& buttonObject) {
  Button* b = buttonObject.getComponent<Button>();
  if (!b || !b->isActiveAndEnabled() || !b->interactable) return false;
  try {
    b->press();
  } catch (const std::exception& e) {
    buttonObject.scene().reportHookError(*b, "press", e);
  }
  return true;
}

// Joins the binding errors of the buttons found under root, one to a line; an empty result means
// none were found. Nothing is called, so it can run without setting off any button's operations.
std::string validateButtonBindings(GameObject& root) {
  std::string out;
  for (Button* b : root.getComponentsInChildren<Button>(true))
    for (const std::string& e : b->bindingErrors()) out += (out.empty() ? "" : "\n") + e;
  return out;
}

}  // namespace bd
