#pragma once
// Quads drawn over the scene, as vertices ready for upload: the world-space text labels and the
// user interface. Consecutive quads of the same image share one run (one draw call).
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui_draw.h"

namespace bd {

class Font;
class TextMesh;
struct CameraView;

struct QuadVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
  float coverage;  // 1: the image's alpha is glyph coverage
};

struct QuadRun {
  const ImageData* image;  // null: solid colour
  size_t firstVertex;
  size_t vertexCount;
};

class QuadGeometry {
 public:
  void clear();
  void addQuad(const Vec3 corners[4], const Vec2 uv[4], const Color& color, const ImageData* image, bool coverage);
  const std::vector<QuadVertex>& vertices() const { return vertices_; }
  const std::vector<QuadRun>& runs() const { return runs_; }

 private:
  std::vector<QuadVertex> vertices_;
  std::vector<QuadRun> runs_;
};

// The UI's quads in window pixels (y down from the top left).
void appendUiQuads(const UiDrawList& list, QuadGeometry& out);

// Where a label facing the camera, width by height world units, centred on the anchor, goes to
// lie inside the view: the anchor itself when it does, else slid sideways and up or down.
Vec3 keptOnScreen(const Vec3& anchor, float width, float height, const CameraView& camera);

// A world-space label centred on its object, one line high by its size, facing the camera when it
// is a billboard (else lying in its object's XY plane), in the object's scale; one kept on screen
// is slid inside the view.
void appendWorldText(const TextMesh& text, const Font& font, const CameraView& camera, QuadGeometry& out);

}  // namespace bd
