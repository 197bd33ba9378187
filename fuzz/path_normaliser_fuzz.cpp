// The path normaliser and the resolved-path check on any text: normalising gives an absolute
// path without ".", ".." or empty parts and is stable; a path the check admits really leads
// into the data folder.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixture_tree.hpp"
#include "path_ops.hpp"
#include "real_path_scope.hpp"
#include "scope.hpp"

namespace {

bool clean_absolute(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view path = input.substr(0, cut);
  const std::string_view base = cut == std::string_view::npos ? std::string_view("/") : input.substr(cut + 1);

  const std::string normal = tamorlink::normalize_absolute_path(path, base);
  if (!clean_absolute(normal) || tamorlink::normalize_absolute_path(normal) != normal) std::abort();
  if (!path.empty() && path.front() == '/' && tamorlink::lexical_normalize(path) != normal) std::abort();
  tamorlink::has_parent_component(path);

  const auto& tree = fuzz::FixtureTree::get();
  const std::string inside = tree.data.string() + "/**";
  for (const bool follow_last : {true, false}) {
    try {
      const auto resolved = tamorlink::resolve_inside(
          tree.data.string() + "/" + std::string(path), {tree.app_data.string()}, follow_last,
          [&](const std::string& p) { return tamorlink::path_glob_match(inside, p); });
      if (!resolved) continue;
      // Without following the last part it may name a link of the folder, which stays inside.
      if (!tree.inside_data(resolved->real)) std::abort();
      const tamorlink::OpenedFile opened =
          tamorlink::open_inside(*resolved, {tree.app_data.string()},
                                 [&](const std::string& p) { return tamorlink::path_glob_match(inside, p); },
                                 O_RDONLY | O_NONBLOCK);
      if (opened.fd && !tree.inside_data(fuzz::opened_path(opened.fd.get()))) std::abort();
    } catch (const std::runtime_error&) {
      // a link loop or an unreadable link: refused with its text
    }
  }
  return 0;
}
