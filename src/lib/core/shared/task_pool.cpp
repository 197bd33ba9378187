#include "task_pool.hpp"

namespace tamorlink {

TaskPool::TaskPool(unsigned threads) {
  if (threads == 0) threads = 1;
  state_->alive = threads;
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([state = state_] { work(state); });
}

TaskPool::~TaskPool() { shut(); }

void TaskPool::shut() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  for (auto& t : threads_) {
    if (!t.joinable()) continue;
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // joining ourselves would deadlock; we return to work() and end there
    } else {
      t.join();
    }
  }
}

bool TaskPool::Handle::spawn(std::function<void()> job) const {
  if (!job) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
  return true;
}

void TaskPool::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->jobs.empty()) {
        // Stopping and drained. Until the last worker ends, a job queued by a running one
        // still runs; after it, none would.
        if (--state->alive == 0) state->closed = true;
        return;
      }
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    // A throwing job must not take its worker down with it.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace tamorlink
