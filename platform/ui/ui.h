#pragma once
// User-interface elements on the portrait canvas. The full widget set is built on these.
#include <memory>
#include <string>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_draw.h"

namespace bd {

class DiskCache;
class DiskCacheReading;

// A picture for images: a shape drawn from its content description (or a generated image) into
// pixels the UI draws. Sizes are in pixels.
class Sprite {
 public:
  enum class Shape { Rect, RoundRect, Circle, Ring, Triangle, Picture };
  std::string name;
  Color color;                      // fill
  Shape shape = Shape::Rect;
  int width = 64;
  int height = 64;
  float radius = 0;                 // RoundRect corner radius
  float thickness = 0;              // Ring: width of the band
  float rotation = 0;               // Triangle: degrees clockwise from pointing up
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;           // 0: no outline
  ImageData image;                  // what the UI draws: see picture()

  Sprite();
  ~Sprite();
  // Draws the shape into image (anti-aliased edges); a Picture keeps the pixels it was given.
  void render();
  // Leaves the drawing to the first picture() call, which takes the pixels from cache when it
  // holds them (cache may be null). A run that never draws a frame never draws the shape.
  void drawOnFirstUse(std::shared_ptr<const DiskCache> cache);
  // The pixels to draw, drawn now if they were left for first use; null when there are none (a
  // sprite made in code and never rendered is a plain rectangle of its colour).
  const ImageData* picture();
  // Whether picture() has nothing left to read or draw.
  bool pictureReady() const { return !drawPending_; }
  // Readies the pixels left for first use a piece at a time, so that a large sprite is read or
  // drawn over several frames: reads about byteBudget bytes of them from the cache or, when the
  // cache does not hold them, draws a band of rows that costs about as much. Gives what it spent.
  size_t preparePicture(size_t byteBudget);

 private:
  void beginDrawing();  // sizes image for the shape, all clear
  void drawRows(int first, int last);

  bool drawPending_ = false;
  std::shared_ptr<const DiskCache> cache_;
  std::unique_ptr<DiskCacheReading> reading_;  // a read begun by preparePicture
  int rowsDrawn_ = 0;                          // of a drawing begun by preparePicture
};

// The canvas the UI is laid out on: 1080 x 1920 reference pixels, origin at the centre, x right,
// y up. Element transforms are in these pixels (relative to the canvas object), so tweens and 2D
// triggers work on what is drawn. A window of another aspect widens or heightens the canvas
// around its centre; anchored elements follow their edges.
class Canvas : public Component {
  BD_COMPONENT(Canvas)
 public:
  static void describe(Describer<Canvas>& d);
  Canvas();
  ~Canvas() override;
  // Every canvas alive in the process, in no order: the scene's are found among these few.
  static const std::vector<const Canvas*>& all();
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;
  int sortOrder = 0;  // canvases draw in increasing order (creation order among equals)
};

// An element's rectangle. Its size is `size` plus the parent's size times (anchorMax - anchorMin):
// equal anchors give a fixed size, anchors 0 and 1 stretch it with the parent (size then adds to
// the stretch). When the parent's rectangle changes, the element moves with its anchor point.
// pivot is the point of the rectangle at the transform's origin, 0..1 from the bottom left.
class UiRect : public Component {
  BD_COMPONENT(UiRect)
 public:
  static void describe(Describer<UiRect>& d);
  Vec3 size{100.0f, 100.0f, 0.0f};
  Vec3 pivot{0.5f, 0.5f, 0.0f};
  Vec3 anchorMin{0.5f, 0.5f, 0.0f};
  Vec3 anchorMax{0.5f, 0.5f, 0.0f};

  // Set by layout: the rectangle's current size and the parent size it was laid out in.
  Vec3 rectSize{100.0f, 100.0f, 0.0f};
  Vec3 laidOutParentSize{0.0f};
  bool laidOut = false;
};

class Image : public Behaviour {
  BD_COMPONENT(Image)
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };
  static void describe(Describer<Image>& d);
  SpritePtr sprite;  // none: a plain rectangle of `color`
  Color color;
  float fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::None;
  // Where the fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
  // Radial360 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool raycastTarget = true;  // hides buttons under it from touches
};

class Text : public Behaviour {
  BD_COMPONENT(Text)
 public:
  enum class Alignment { Left, Center, Right };
  static void describe(Describer<Text>& d);
  std::string text;
  float fontSize = 60.0f;  // canvas pixels from the top of the tallest letter to the lowest descent
  Color color;
  Alignment alignment = Alignment::Center;

  // Changes the text, recorded in the trace as {"kind":"text","object":...,"value":...}.
  void setText(std::string value);
};

// Presses call operations on targets by name: operations[i] is "ComponentType.Operation" and is
// called on the component of that type on targets[i], in order. A press fires on release over the
// button it went down on; while held the button is drawn darker and smaller.
class Button : public Behaviour {
  BD_COMPONENT(Button)
 public:
  static void describe(Describer<Button>& d);
  std::vector<Ref<GameObject>> targets;
  std::vector<std::string> operations;
  bool interactable = true;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};  // multiplies the button's colours while held
  float pressedScale = 0.95f;

  // Checks every binding, then calls them in order; throws ContentError naming the button,
  // target and operation when one cannot be called (and then calls none).
  void press();
  // Every binding problem, one message each (empty: all can be called).
  std::vector<std::string> bindingErrors() const;
  bool held() const { return held_; }
  void setHeld(bool on) { held_ = on; }

 private:
  bool held_ = false;
};

// Presses a button from a script or scenario as a release over it would; false when the object
// has no active, interactable button. A failing binding is reported in the log.
bool pressButton(GameObject& buttonObject);

// Every button binding problem under root (inactive objects included), one per line; empty when
// every operation can be called.
std::string validateButtonBindings(GameObject& root);

}  // namespace bd
