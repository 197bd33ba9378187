#pragma once
// A fixed set of worker threads for the asynchronous commands and blocking jobs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tamorlink {

class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  // Finishes queued jobs, then joins. A job may drop the last owner of its own pool: that worker
  // is not joined but left to end by itself.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  void spawn(std::function<void()> job);

 private:
  // Shared with the workers, so one that outlives the pool still finds its queue.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

}  // namespace tamorlink
