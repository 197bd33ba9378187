// Both schemes on any request path (and Range header): never a crash, and the asset scheme
// serves only files whose opened descriptor lies inside the data folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_asset.hpp"
#include "asset_protocol.hpp"
#include "fixture_tree.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& tree = fuzz::FixtureTree::get();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view tail = input.substr(0, cut);
  const std::optional<std::string> range =
      cut == std::string_view::npos ? std::nullopt : std::optional<std::string>(input.substr(cut + 1));

  static const tamorlink::FileTable empty{0, nullptr, 0, nullptr, 0, nullptr, 0};
  tamorlink::serve_app_asset(empty, tail);

  const tamorlink::AssetScope scope{{tree.data.string() + "/**"}, {tree.data.string() + "/sub/**"}, false};
  for (const std::string& request : {"/" + tree.data.string() + "/" + std::string(tail), std::string(tail)}) {
    const tamorlink::SchemeResponse response = tamorlink::serve_asset_file(scope, request, range, "tamorlink://localhost");
    if (response.status == 200 || response.status == 206) {
      if (response.file && !tree.inside_data(fuzz::opened_path(response.file->fd->get()))) std::abort();
      if (response.parts && !tree.inside_data(fuzz::opened_path(response.parts->fd->get()))) std::abort();
      if (!response.file && response.status == 200) std::abort();  // a whole file is always streamed
      if (!response.file && !response.parts && response.status == 206) std::abort();  // so are its ranges
    }
  }
  return 0;
}
