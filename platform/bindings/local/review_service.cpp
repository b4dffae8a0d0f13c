// The local review service: a request and a launch each complete on the next frame.
#include "platform/services/review.h"
#include "platform/bindings/local/local_review_service.h"

namespace bd {

// Queues its callbacks in the service in place of calling them at once. It holds a plain pointer
// to the service, as does a queued request, so the service has to outlive both.
class LocalReviewClient final : public ReviewClient {
 public:
  explicit LocalReviewClient(LocalReviewService& service) : service_(&service) {}

  void requestReviewFlow(std::function<void(const std::string&, std::shared_ptr<ReviewInfo>)> done) override {
    LocalReviewService* s = service_;
    s->engine_->trace().record("review", {{"action", "request"}});
    s->due_.push_back([s, done = std::move(done)] {
      // Read when the callback runs, not when the request is made, so a change of the flag in
      // between still counts.
      if (s->failRequests) {
        s->engine_->trace().record("review", {{"action", "fail"}});
        done("the review flow is not available", nullptr);
      } else {
        done("", std::make_shared<ReviewInfo>(ReviewInfo{"local-review"}));
      }
    });
  }

  void launchReviewFlow(std::shared_ptr<ReviewInfo>, std::function<void(const std::string&)> done) override {
    LocalReviewService* s = service_;
    s->engine_->trace().record("review", {{"action", "launch"}});
    s->due_.push_back([done = std::move(done)] { done(""); });
  }

 private:
  LocalReviewService* service_;
};

std::unique_ptr<ReviewClient> LocalReviewService::createClient() { return std::make_unique<LocalReviewClient>(*this); }

void LocalReviewService::frameUpdate(Engine&) {
  // Emptied before the callbacks run: one that launches the flow from its request's answer adds to
  // due_, which must not grow while it is walked. The new entry waits for the next frame.
  auto due = std::move(due_);
  due_.clear();
  for (auto& fn : due) fn();
}

}  // namespace bd
