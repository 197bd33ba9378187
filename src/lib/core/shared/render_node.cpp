/*
 * Scans a folder's entry names and stops at the first that fits.
 */
#include "render_node.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tamorlink {

namespace {

bool is_render_node_name(std::string_view name) {
  constexpr std::string_view prefix = "renderD";
  // "renderD128" passes, while "card0" and a bare "renderD" do not.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

bool has_render_node(const std::string& folder) {
  std::error_code ec;
  // A failed open or step sets ec, which ends the loop without throwing.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_render_node_name(it->path().filename().string())) return true;
  }
  return false;
}

}  // namespace tamorlink
