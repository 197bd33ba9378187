/*
 * Keeps the permit as one atomic flag, set by an exchange that a single caller can win and cleared
 * through the token.
 */
#include "opening_permit.hpp"

namespace tamorlink::file_opening {

OpeningPermit::Token& OpeningPermit::Token::operator=(Token&& other) noexcept {
  if (this != &other) {
    release();
    permit_ = other.permit_;
    other.permit_ = nullptr;
  }
  return *this;
}

void OpeningPermit::Token::release() {
  // Null after a move or an earlier release, so repeating it cannot free a permit taken since.
  if (permit_) permit_->taken_.store(false, std::memory_order_release);
  permit_ = nullptr;
}

OpeningPermit& OpeningPermit::instance() {
  static OpeningPermit permit;
  return permit;
}

std::optional<OpeningPermit::Token> OpeningPermit::try_take() {
  bool expected = false;
  if (!taken_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return std::nullopt;
  return Token(this);
}

}  // namespace tamorlink::file_opening
