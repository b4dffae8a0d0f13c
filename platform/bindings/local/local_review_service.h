#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/services/review.h"

namespace bd {

// The local stand-in: each operation completes on the next frame; a request fails while
// failRequests is set. Recorded in the trace as {"kind":"review","action":"request"|"launch"|"fail"}.
class LocalReviewService : public ReviewService {
 public:
  explicit LocalReviewService(Engine& engine) : engine_(&engine) {}
  std::unique_ptr<ReviewClient> createClient() override;
  void frameUpdate(Engine&) override;
  bool failRequests = false;

 private:
  friend class LocalReviewClient;
  Engine* engine_;
  std::vector<std::function<void()>> due_;
};

}  // namespace bd
