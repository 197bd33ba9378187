/*
 * Checks that has_render_node finds a render node by looking at the names inside a folder, using
 * temporary trees in place of the device folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render_node.hpp"
#include "set_calls.hpp"

namespace tamorlink {
namespace {

namespace fs = std::filesystem;

// The name must be renderD followed by digits and nothing else, in this exact case: renderD128
// counts, renderD and renderD12a do not. The kind of entry plays no part.
TEST(RenderNode, FoundOnlyByItsName) {
  const struct {
    const char* what;
    std::vector<std::string> entries;  // a trailing '/' makes a folder
    bool expected;
  } cases[] = {
      {"empty folder", {}, false},
      {"display nodes only", {"card0", "card1", "by-path/"}, false},
      {"a render node", {"card0", "renderD128"}, true},
      {"a render node that is a folder entry of another kind", {"renderD129/"}, true},
      {"names that only look alike", {"renderD", "renderDx", "renderD12a", "xrenderD128", "RenderD128"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so entries of an earlier one cannot match.
    testing_sets::TempTree tree("tl-render-node");
    for (const auto& entry : c.entries) {
      if (entry.ends_with('/')) fs::create_directories(tree.root() / entry);
      else tree.write(entry, "");
    }
    EXPECT_EQ(has_render_node(tree.root().string()), c.expected);
  }
}

TEST(RenderNode, MissingOrNotAFolderMeansNone) {
  testing_sets::TempTree tree("tl-render-node");
  EXPECT_FALSE(has_render_node((tree.root() / "absent").string()));
  // The path passed in is itself a file with a matching name, but the match has to be an entry
  // inside a folder.
  EXPECT_FALSE(has_render_node(tree.write("renderD128", "").string()));
  EXPECT_FALSE(has_render_node(""));
}

}  // namespace
}  // namespace tamorlink
