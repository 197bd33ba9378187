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
  struct State;

 public:
  // What work that may come back after the end (a platform's late answer) holds instead of the
  // pool: once the pool is shut it refuses jobs, where a pointer would reach a destroyed pool.
  class Handle {
   public:
    // False, and the job is dropped unrun, once the pool is shut.
    bool spawn(std::function<void()> job) const;

   private:
    friend class TaskPool;
    explicit Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit TaskPool(unsigned threads);
  // Shuts the pool. A job may drop the last owner of its own pool: that worker is not joined
  // but left to end by itself.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // False, and the job is dropped unrun, once the pool is shut.
  bool spawn(std::function<void()> job) { return Handle(state_).spawn(std::move(job)); }
  Handle handle() const { return Handle(state_); }
  // Finishes the queued jobs, also those they queue meanwhile, then joins the workers; from
  // then on every job is refused. Once is enough; later calls return at once.
  void shut();

 private:
  // Shared with the workers, so one that outlives the pool still finds its queue.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    unsigned alive = 0;  // workers not yet ended
    bool stopping = false;
    bool closed = false;  // the last worker ended: nothing would run a job any more
  };
  static void work(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

}  // namespace tamorlink
