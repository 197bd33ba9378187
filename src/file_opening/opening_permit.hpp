#pragma once
// One opening at a time: a process-wide permit that is only ever tried, never waited for.
#include <atomic>
#include <optional>

namespace tamorlink::file_opening {

class OpeningPermit {
 public:
  // Frees the permit when it goes, on every path, also when the operation holding it is dropped.
  class Token {
   public:
    Token(Token&& other) noexcept : permit_(other.permit_) { other.permit_ = nullptr; }
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }
    void release();

   private:
    friend class OpeningPermit;
    explicit Token(OpeningPermit* permit) : permit_(permit) {}
    OpeningPermit* permit_;
  };

  // The process's one permit, free at start.
  static OpeningPermit& instance();

  std::optional<Token> try_take();
  bool is_free() const { return !taken_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> taken_{false};
};

}  // namespace tamorlink::file_opening
