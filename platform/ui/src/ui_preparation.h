#pragma once
// What the canvases hold but do not show yet (a closed popup, the win screen before a win) is
// readied in the frames before it first shows, a piece a frame, so that the frame that shows it
// has nothing left to read: the sprites' pixels here, their textures in the renderer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/describe.h"
#include "platform/ui/src/ui_layout.h"
#include "platform/ui/ui_draw.h"

namespace bd {

class UiPreparation {
 public:
  // The pictures, ready to upload, of every image under the scene's active canvases, shown or
  // hidden.
  const std::vector<const ImageData*>& ready(Scene& scene);
  // Readies about byteBudget bytes of the pictures ready() has not listed yet, in the order it
  // met their images; gives the bytes spent.
  size_t prepare(size_t byteBudget);

 private:
  void gather(Scene& scene);
  void gatherUnder(const Transform& t);

  const Scene* scene_ = nullptr;
  uint64_t version_ = 0;
  CanvasOrder ownCanvases_;  // for a scene without the UI's input module
  // Held, so that an image given another sprite never leaves a freed one in this list.
  std::vector<SpritePtr> sprites_;
  std::vector<const ImageData*> ready_;
};

}  // namespace bd
