/*
 * Tallies calls per command name in a map and has a background thread save the tally to a file as
 * JSON. Calls and writes meet at one mutex and a dirty flag, which lets an idle interval pass
 * without a write. Destruction stops the thread, which flushes a last time before it is joined.
 */
#include "call_counts.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace tamorlink {

CallCounts& CallCounts::global() {
  static CallCounts counts;
  return counts;
}

CallCounts::~CallCounts() {
  {
    // Set under the mutex, so the writer cannot test the flag, miss the notification and then
    // sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void CallCounts::enable(std::string file) {
  std::lock_guard lock(mutex_);
  if (enabled_ || file.empty()) return;
  file_ = std::move(file);
  dirty_ = true;  // an empty count is written at once: the file says counting is on
  // The thread's first flush waits for the mutex held here.
  writer_ = std::thread([this] { run(); });
  enabled_ = true;
}

void CallCounts::enable_from_environment() {
  const char* automation = std::getenv("TAMORLINK_AUTOMATION");
  const char* file = std::getenv("TAMORLINK_CALL_COUNTS");
  if (automation && std::string(automation) == "1" && file && *file) enable(file);
}

void CallCounts::count(const std::string& command) {
  std::lock_guard lock(mutex_);
  ++counts_[command];
  dirty_ = true;
}

std::map<std::string, std::uint64_t> CallCounts::snapshot() {
  std::lock_guard lock(mutex_);
  return counts_;
}

void CallCounts::flush() {
  std::string text;
  std::string file;
  {
    std::lock_guard lock(mutex_);
    if (!dirty_ || file_.empty()) return;
    // Cleared before the copy is written, so a call counted meanwhile marks the tally dirty again.
    dirty_ = false;
    text = nlohmann::json(counts_).dump();
    file = file_;
  }
  // Whole or not at all: a reader never sees half a count.
  const std::string partial = file + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return;
  }
  std::rename(partial.c_str(), file.c_str());
}

void CallCounts::run() {
  for (;;) {
    flush();
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) break;
  }
  // Leaving the loop released the lock, which flush() takes again.
  flush();
}

}  // namespace tamorlink
