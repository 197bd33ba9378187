#include "platform_error.hpp"

#include <cstdio>
#include <cstring>

namespace tamorlink {

std::string platform_error_text(const std::string& description, std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = description;
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.pop_back();
  if (text.empty()) return hex;
  return text + " (" + hex + ")";
}

std::string errno_error_text(int error_number) {
  char buffer[256];
  // The GNU form may return a static text instead of filling the buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return platform_error_text(message ? message : "", static_cast<std::uint32_t>(error_number));
}

}  // namespace tamorlink
