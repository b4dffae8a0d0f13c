/*
 * Collects the distinct sprites of the images under the scene's canvases and readies their pixels
 * within a byte budget. ready() gathers them again when the scene or its hierarchy version
 * changes, then lists the finished pictures. prepare() works on the sprites last gathered, so it
 * does nothing before the first ready().
 */
#include "platform/ui/src/ui_preparation.h"

#include <algorithm>

#include "platform/ui/src/ui_input.h"
#include "platform/ui/ui.h"

namespace bd {

const std::vector<const ImageData*>& UiPreparation::ready(Scene& scene) {
  if (scene_ != &scene || version_ != scene.hierarchyVersion()) gather(scene);
  ready_.clear();
  for (const SpritePtr& sprite : sprites_)
    if (sprite->pictureReady())
      if (const ImageData* picture = sprite->picture()) ready_.push_back(picture);
  return ready_;
}

size_t UiPreparation::prepare(size_t byteBudget) {
  size_t spent = 0;
  for (const SpritePtr& sprite : sprites_) {
    // A sprite may spend more than it was offered; stopping here keeps the unsigned subtraction
    // below from wrapping round.
    if (spent >= byteBudget) break;
    spent += sprite->preparePicture(byteBudget - spent);
  }
  return spent;
}

void UiPreparation::gather(Scene& scene) {
  scene_ = &scene;
  version_ = scene.hierarchyVersion();
  sprites_.clear();
  UiInput* input = scene.engine().module<UiInput>();
  for (Canvas* canvas : input ? input->canvases(scene) : ownCanvases_.of(scene)) gatherUnder(canvas->transform());
}

void UiPreparation::gatherUnder(const Transform& t) {
  for (const Transform* child : t.children()) {
    const Image* image = describedComponent<Image>(child->gameObject());
    if (image && image->sprite && std::find(sprites_.begin(), sprites_.end(), image->sprite) == sprites_.end())
      sprites_.push_back(image->sprite);
    gatherUnder(*child);
  }
}

}  // namespace bd
