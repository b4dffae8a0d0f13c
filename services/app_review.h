#pragma once
// Asks the store's in-app review service for its rating prompt.
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/describe.h"
#include "platform/services/review.h"
#include "platform/core/scene.h"

namespace bd {

class AppReview : public Behaviour {
  BD_COMPONENT(AppReview)
 public:
  static void describe(Describer<AppReview>& d);
  void onStart() override;
  // Waits, requests a review flow and launches it; a failed request ends it silently.
  Sequence review(float time);

 private:
  std::unique_ptr<ReviewClient> client_;
  std::shared_ptr<ReviewInfo> info_;
};

}  // namespace bd
