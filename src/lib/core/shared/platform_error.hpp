#pragma once
// How a failed platform call reads in a host message: "description (0x0000000D)", or the code
// alone when there is no description.
#include <cstdint>
#include <string>

namespace tamorlink {

std::string platform_error_text(const std::string& description, std::uint32_t code);

// From an errno value, with the system's message for it.
std::string errno_error_text(int error_number);

}  // namespace tamorlink
