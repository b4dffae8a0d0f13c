#pragma once
// The store's in-app review service: request a review flow, then launch it with the request's
// result. Both complete asynchronously, on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace bd {

struct ReviewInfo {
  std::string token;
};

class ReviewClient {
 public:
  virtual ~ReviewClient() = default;
  // Completes with an error text (empty on success) and, on success, the review information.
  virtual void requestReviewFlow(std::function<void(const std::string& error, std::shared_ptr<ReviewInfo>)> done) = 0;
  virtual void launchReviewFlow(std::shared_ptr<ReviewInfo> info, std::function<void(const std::string& error)> done) = 0;
};

class ReviewService : public Module {
 public:
  virtual std::unique_ptr<ReviewClient> createClient() = 0;
};

}  // namespace bd
