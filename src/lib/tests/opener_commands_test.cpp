/*
 * Checks which URLs and paths the opener commands accept, and what then reaches the platform. Each
 * case sends a command through a real router, waits for the answer while running the main loop's
 * jobs, and compares both the answer and the list of opened URLs. Comparing both matters because a
 * refusal must leave that list empty, while a handler's failure must not.
 */
#include <gtest/gtest.h>

#include <thread>

#include "set_calls.hpp"

namespace tamorlink {
namespace {

using testing_sets::Expect;
using testing_sets::TempTree;
namespace fs = std::filesystem;

// Records what it was asked to open; a URL naming "fail" has no handler.
class RecordingPlatform : public fakes::FakePlatform {
 public:
  std::optional<std::string> open_url(const std::string& url) override {
    // Recorded before the failure test, so a URL without a handler still shows that the attempt
    // was made.
    opened.push_back(url);
    if (url.find("fail") != std::string::npos) return "no handler for " + url;
    return std::nullopt;
  }
};

class OpenerCommands : public ::testing::Test {
 protected:
  OpenerCommands() {
    // The space and "#" in the folder name force percent-encoding in the expected URLs, and its
    // two files test that one folder is shown once. The link named escape sits inside the data
    // folder but leads out of it, so a check on the path's text alone would let it through. It is
    // created after the writes, as its parent folder must exist.
    register_opener_commands(router);
    tree.write("share/de.tamor.TamorLink/data/my docs#1/a.pdf", "a");
    tree.write("share/de.tamor.TamorLink/data/my docs#1/b.pdf", "b");
    tree.write("share/de.tamor.TamorLink/data/c.pdf", "c");
    tree.write("outside/secret.txt", "s");
    fs::create_symlink(tree.root() / "outside", app_data / "data" / "escape");
  }

  // Answers that come through the main loop need its jobs run while waiting.
  InvokeResult call(const Expect& e) {
    fakes::PendingAnswer pending;
    router.invoke({e.command, e.args, fakes::main_origin()}, pending.responder());
    // The test thread plays the main loop here: a job posted by a command runs only when
    // run_posted() is called, so merely blocking on the answer would hang. The yield gives pool
    // threads a chance to run.
    while (!pending.ready()) {
      platform.run_posted();
      std::this_thread::yield();
    }
    return pending.get().result;
  }
  void check(const Expect& e, const std::vector<std::string>& opened) {
    SCOPED_TRACE(e.command + " " + e.args.dump());
    // The platform is shared by all rows of a test, so the list is emptied to show this call's
    // URLs only.
    platform.opened.clear();
    testing_sets::expect_answer(call(e), e);
    EXPECT_EQ(platform.opened, opened);
  }

  // Declaration order matters: app_data is built from tree, and router refers to the members above
  // it. Destruction runs in reverse, so the router goes first and the folder tree last.
  TempTree tree{"opener-commands"};
  fs::path app_data = tree.root() / "share" / "de.tamor.TamorLink";
  RecordingPlatform platform;
  AppContext app = fakes::test_app_context(testing_sets::folders_in(app_data, tree.root() / "tmp"));
  EventHub events{platform};
  TaskPool pool{2};
  CommandRouter router{app, platform, events, pool};
};

TEST_F(OpenerCommands, OpensOnlyAdmittedUrlsWithTheDefaultHandler) {
  // Both helpers fill in the whole expected answer: null on success, or an error that repeats the
  // refused URL unchanged.
  const auto open = [](json args) { return Expect{"plugin:opener|open_url", std::move(args), true, nullptr, ""}; };
  const auto refused = [](const std::string& url) {
    return Expect{"plugin:opener|open_url", {{"url", url}}, false, nullptr, "Not allowed to open url " + url};
  };
  const struct {
    Expect expect;
    std::vector<std::string> opened;
  } cases[] = {
      {open({{"url", "mailto:crew@tamor.test?subject=Hi"}}), {"mailto:crew@tamor.test?subject=Hi"}},
      {open({{"url", "tel:+49301234"}}), {"tel:+49301234"}},
      {open({{"url", "http://example.org/a?b#c"}}), {"http://example.org/a?b#c"}},
      {open({{"url", "HTTPS://example.org/"}}), {"HTTPS://example.org/"}},
      {open({{"url", "https://example.org/"}, {"with", nullptr}}), {"https://example.org/"}},
      {refused("file:///etc/passwd"), {}},
      {refused("javascript:alert(1)"), {}},
      {refused("https://example.org/a b"), {}},
      {refused("https://example.org/\n--new-window"), {}},
      {refused("mailto"), {}},
      {refused(""), {}},
      {{"plugin:opener|open_url", {{"url", "https://example.org/"}, {"with", "firefox"}}, false, nullptr,
        "opening a URL with a named program is not supported: firefox"},
       {}},
      {{"plugin:opener|open_url", {{"url", "https://fail.test/"}}, false, nullptr, "no handler for https://fail.test/"},
       {"https://fail.test/"}},
      {{"plugin:opener|open_url", json::object(), false, nullptr,
        "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required "
        "key url"},
       {}},
  };
  for (const auto& c : cases) check(c.expect, c.opened);
}

TEST_F(OpenerCommands, RevealsItemsInsideTheDataFolderOnly) {
  const std::string base = app_data.string();
  // The root is joined in unescaped, so the expected URLs hold only while the temporary path has
  // no characters that need encoding.
  const std::string folder_url = "file://" + tree.root().string() + "/share/de.tamor.TamorLink/data";
  const auto reveal = [](std::vector<std::string> paths) {
    return Expect{"plugin:opener|reveal_item_in_dir", {{"paths", std::move(paths)}}, true, nullptr, ""};
  };
  // A braced list becomes a JSON array while a bare string stays a string, which is how the last
  // row sends the wrong type.
  const auto refused = [](json paths, const std::string& error) {
    return Expect{"plugin:opener|reveal_item_in_dir", {{"paths", std::move(paths)}}, false, nullptr, error};
  };
  // Revealing opens the folder that holds the item. The data folder itself may be revealed, which
  // shows its parent, yet naming that parent directly is forbidden. Leaving through "..", through
  // the link or by a relative path gets the same error, while a missing file inside the data
  // folder gets one of its own.
  const struct {
    Expect expect;
    std::vector<std::string> opened;
  } cases[] = {
      {reveal({base + "/data/my docs#1/a.pdf"}), {folder_url + "/my%20docs%231"}},
      // Several items of one folder show it once.
      {reveal({base + "/data/my docs#1/a.pdf", base + "/data/my docs#1/b.pdf", base + "/data/c.pdf"}),
       {folder_url + "/my%20docs%231", folder_url}},
      {reveal({base + "/data"}), {"file://" + tree.root().string() + "/share/de.tamor.TamorLink"}},
      {refused({base}, "forbidden path: " + base), {}},
      {refused({base + "/data/../../x"}, "forbidden path: " + base + "/data/../../x"), {}},
      {refused({base + "/data/escape/secret.txt"}, "forbidden path: " + base + "/data/escape/secret.txt"), {}},
      {refused({tree.root().string() + "/outside/secret.txt"},
               "forbidden path: " + tree.root().string() + "/outside/secret.txt"),
       {}},
      {refused({"data/c.pdf"}, "forbidden path: data/c.pdf"), {}},
      // One refused path stops all of them.
      {refused({base + "/data/c.pdf", "/etc/passwd"}, "forbidden path: /etc/passwd"), {}},
      {refused({base + "/data/none.pdf"}, "cannot reveal " + base + "/data/none.pdf: it does not exist"), {}},
      {refused(json::array(), "no path to reveal"), {}},
      {refused(base + "/data/c.pdf",
               "invalid args `paths` for command `plugin:opener|reveal_item_in_dir`: invalid type: expected a "
               "sequence of paths"),
       {}},
  };
  for (const auto& c : cases) check(c.expect, c.opened);
}

}  // namespace
}  // namespace tamorlink
