#include "invoke.hpp"

#include <atomic>

namespace tamorlink {

struct Responder::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  // A call dropped without an answer must still settle the page's promise.
  ~State() {
    if (!settled.exchange(true) && sink) sink(InvokeResult::failure("channel closed"));
  }
  std::atomic<bool> settled{false};
  Sink sink;
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Responder::operator()(InvokeResult result) const {
  if (!state_) return;
  // The first caller wins; the page's promise settles once.
  if (state_->settled.exchange(true, std::memory_order_acq_rel)) return;
  if (state_->sink) state_->sink(std::move(result));
}

}  // namespace tamorlink
