#pragma once
// How often the page called each command, counted by the host in test runs only, for the
// benchmarks: with TAMORLINK_AUTOMATION=1 and TAMORLINK_CALL_COUNTS naming a file, the counts go
// there as one JSON object {command: calls}, rewritten whole at most every 200 ms while calls come
// in and once more when the program ends normally.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tamorlink {

class CallCounts {
 public:
  // The one the router counts into.
  static CallCounts& global();
  CallCounts() = default;
  ~CallCounts();
  CallCounts(const CallCounts&) = delete;
  CallCounts& operator=(const CallCounts&) = delete;

  // Starts counting into `file` (written by a thread of its own). Once only.
  void enable(std::string file);
  // Reads the two settings; counting stays off outside a test run.
  void enable_from_environment();
  // Cheap while off.
  void record(const std::string& command) {
    if (enabled_.load(std::memory_order_relaxed)) count(command);
  }
  std::map<std::string, std::uint64_t> snapshot();
  // Writes the file now when something changed since the last write.
  void flush();

 private:
  void count(const std::string& command);
  void run();

  std::atomic<bool> enabled_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::uint64_t> counts_;
  std::string file_;
  bool dirty_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace tamorlink
