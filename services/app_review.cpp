#include "services/app_review.h"

#include "platform/engine.h"

namespace bd {

BD_REGISTER(AppReview)

void AppReview::describe(Describer<AppReview>&) {}

void AppReview::onStart() {
  if (ReviewService* service = engine().module<ReviewService>()) client_ = service->createClient();
}

Sequence AppReview::review(float time) {
  // The sequence runs under another object: it must not outlive this one.
  co_await endsWith(*this);
  co_await wait(time);
  if (!client_) co_return;
  // Shared with the callbacks, which may outlive this sequence if the object goes first.
  struct Pending {
    bool done = false;
    std::string error;
    std::shared_ptr<ReviewInfo> info;
  };
  auto request = std::make_shared<Pending>();
  client_->requestReviewFlow([request](const std::string& e, std::shared_ptr<ReviewInfo> info) {
    request->error = e;
    request->info = std::move(info);
    request->done = true;
  });
  // Named before the wait: this compiler mishandles a capturing lambda made inside co_await.
  auto requested = [request] { return request->done; };
  co_await until(requested);
  if (!request->error.empty()) co_return;
  info_ = std::move(request->info);
  auto launch = std::make_shared<Pending>();
  client_->launchReviewFlow(info_, [launch](const std::string&) { launch->done = true; });
  auto launched = [launch] { return launch->done; };
  co_await until(launched);
  info_.reset();
}

}  // namespace bd
