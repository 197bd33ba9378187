#pragma once
// A lock that stays unusable once a holder left it by an exception: the data it guards may be
// half changed, so every later holder fails with the lock's fixed message and changes nothing.
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tamorlink {

struct LockPoisoned : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
class PoisonableLock {
 public:
  explicit PoisonableLock(std::string poisoned_message) : message_(std::move(poisoned_message)) {}

  class Guard {
   public:
    explicit Guard(PoisonableLock& owner) : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (owner_.poisoned_) throw LockPoisoned(owner_.message_);
    }
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    T& operator*() { return owner_.data_; }
    T* operator->() { return &owner_.data_; }

   private:
    PoisonableLock& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // Throws LockPoisoned with the fixed message when poisoned.
  Guard lock() { return Guard(*this); }
  bool poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T data_{};
  std::string message_;
};

}  // namespace tamorlink
