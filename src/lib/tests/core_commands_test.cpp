/*
 * Sends the built-in plugin commands through a fake Bridge and compares each answer with a table
 * of expected values or errors. Most tests fill an array of Expect rows and pass them one by one
 * to check, which makes the call and compares the outcome. The rows of one table share one Bridge
 * and run in order, so a later row can depend on what an earlier one changed. The event and
 * resource tests also look behind the answer, at listeners, scripts and table entries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host_fakes.hpp"
#include "resources.hpp"

namespace tamorlink {
namespace {

using fakes::Bridge;

// One call and its outcome. Only one of value and error is compared, chosen by ok; the other is
// filled with nullptr or an empty string.
struct Expect {
  const char* command;
  json args;
  bool ok;
  // The ordered type keeps the keys as written, because check compares the dumped text and so the
  // key order as well.
  ordered_json value;  // on success
  std::string error;   // on failure: the whole text, or its start when it ends with "…"
};

// The ASSERT leaves only this function, so the remaining rows of the table still run after a
// failure. Comparing dumps is stricter than comparing values: 1 and 1.0 are equal as JSON numbers
// but differ as text.
void check(Bridge& bridge, const Expect& e) {
  SCOPED_TRACE(std::string(e.command) + " " + e.args.dump());
  const auto answer = bridge.call(e.command, e.args);
  ASSERT_EQ(answer.result.ok, e.ok) << answer.result.error << answer.result.value.dump();
  if (e.ok) {
    EXPECT_EQ(answer.result.value.dump(), e.value.dump());
  } else if (e.error.ends_with("…")) {
    // The ellipsis takes several bytes in UTF-8, so its size is measured instead of counted as one
    // character. An expected text that ends in "`: …" is thus compared up to and including the
    // space after the colon.
    const auto prefix = e.error.substr(0, e.error.size() - std::string("…").size());
    EXPECT_TRUE(answer.result.error.starts_with(prefix)) << answer.result.error;
  } else {
    EXPECT_EQ(answer.result.error, e.error);
  }
}

// The {} in the args column is a JSON null, not an empty object, so those commands have to answer
// when they get no arguments at all. A nullptr in the value column means a successful call whose
// value is null.
TEST(AppCommands, AnswerFromTheIdentity) {
  Bridge bridge;
  const Expect cases[] = {
      {"plugin:app|name", {}, true, "TamorLink", ""},
      {"plugin:app|version", {}, true, "1.1.2", ""},
      {"plugin:app|identifier", {}, true, "de.tamor.TamorLink", ""},
      {"plugin:app|framework_version", {}, true, "1.0.0", ""},
      {"plugin:app|bundle_type", {}, true, nullptr, ""},
      {"plugin:app|supports_multiple_windows", {}, true, false, ""},
      {"plugin:app|register_listener", {{"event", "x"}}, true, nullptr, ""},
      {"plugin:app|remove_listener", {{"event", "x"}}, true, nullptr, ""},
  };
  for (const auto& c : cases) check(bridge, c);
}

// Some rows fix the edges of taking a path apart. The parent of "b" is ".", while "/" and an empty
// path have none and fail. An extension is removed only if a name remains: "b.pdf" becomes "b",
// but ".pdf" stays. A leading dot starts no extension, and neither does a dot in a folder name, so
// ".profile" and "/a.d/b" both fail.
TEST(PathCommands, PosixPathsAndTheAppFolders) {
  Bridge bridge;
  // The expected folders come from the same helper as the fakes, so the rows hold no fixed
  // locations.
  const auto folders = fakes::test_folders();
  // Resolving a path with no absolute part starts from the working directory of the process: "a"
  // gives this folder plus "/a".
  const std::string cwd = std::filesystem::current_path().string();
  // Joining drops empty parts, "." and doubled slashes, so "/a/", "./b//c/" and "" give "/a/b/c".
  // A ".." above the root vanishes, as "/../a" gives "/a", but a relative path keeps it: "a"
  // joined with "../../b" gives "../b". In resolve a later absolute part starts over, so "/x",
  // "/y", "z" give "/y/z". With nothing left the result is ".".
  const Expect cases[] = {
      {"plugin:path|resolve_directory", {{"directory", 14}}, true, folders.app_data, ""},
      {"plugin:path|resolve_directory", {{"directory", 12}}, true, folders.temp, ""},
      {"plugin:path|resolve_directory", {{"directory", 15}}, true, folders.app_local_data, ""},
      {"plugin:path|resolve_directory", {{"directory", 14}, {"path", "data/x.pdf"}}, true,
       folders.app_data + "/data/x.pdf", ""},
      {"plugin:path|resolve_directory", {{"directory", 3}}, false, nullptr, "unknown path"},
      {"plugin:path|resolve_directory", {}, false, nullptr,
       "invalid args `directory` for command `plugin:path|resolve_directory`: command plugin:path|resolve_directory "
       "missing required key directory"},
      {"plugin:path|join", {{"paths", {folders.app_data, "data", "x.pdf"}}}, true, folders.app_data + "/data/x.pdf",
       ""},
      {"plugin:path|join", {{"paths", {"/a/", "./b//c/", ""}}}, true, "/a/b/c", ""},
      {"plugin:path|join", {{"paths", {"a", "../../b"}}}, true, "../b", ""},
      {"plugin:path|join", {{"paths", json::array()}}, true, ".", ""},
      {"plugin:path|join", {{"paths", "a/b"}}, false, nullptr, "invalid args `paths` for command `plugin:path|join`: …"},
      {"plugin:path|join", {{"paths", {"a", 3}}}, false, nullptr, "invalid args `paths` for command `plugin:path|join`: …"},
      {"plugin:path|dirname", {{"path", "/a/b.pdf"}}, true, "/a", ""},
      {"plugin:path|dirname", {{"path", "/a"}}, true, "/", ""},
      {"plugin:path|dirname", {{"path", "a/b//"}}, true, "a", ""},
      {"plugin:path|dirname", {{"path", "b"}}, true, ".", ""},
      {"plugin:path|dirname", {{"path", "/"}}, false, nullptr, "Path does not have a parent"},
      {"plugin:path|dirname", {{"path", ""}}, false, nullptr, "Path does not have a parent"},
      {"plugin:path|basename", {{"path", "/a/b.pdf"}}, true, "b.pdf", ""},
      {"plugin:path|basename", {{"path", "/a/b.pdf"}, {"ext", ".pdf"}}, true, "b", ""},
      {"plugin:path|basename", {{"path", "/a/.pdf"}, {"ext", ".pdf"}}, true, ".pdf", ""},
      {"plugin:path|basename", {{"path", "/a/b/"}}, true, "b", ""},
      {"plugin:path|basename", {{"path", "/"}}, false, nullptr, "Path does not have a basename"},
      {"plugin:path|extname", {{"path", "/a/b.tar.gz"}}, true, "gz", ""},
      {"plugin:path|extname", {{"path", "/a.d/b"}}, false, nullptr, "Path does not have an extension"},
      {"plugin:path|extname", {{"path", "/a/.profile"}}, false, nullptr, "Path does not have an extension"},
      {"plugin:path|is_absolute", {{"path", "/a"}}, true, true, ""},
      {"plugin:path|is_absolute", {{"path", "a/b"}}, true, false, ""},
      {"plugin:path|normalize", {{"path", "/a/./b/../c//"}}, true, "/a/c", ""},
      {"plugin:path|normalize", {{"path", "/../a"}}, true, "/a", ""},
      {"plugin:path|normalize", {{"path", "../a/.."}}, true, "..", ""},
      {"plugin:path|normalize", {{"path", ""}}, true, ".", ""},
      {"plugin:path|resolve", {{"paths", {"/x", "y", "../z"}}}, true, "/x/z", ""},
      {"plugin:path|resolve", {{"paths", {"/x", "/y", "z"}}}, true, "/y/z", ""},
      {"plugin:path|resolve", {{"paths", {"a"}}}, true, cwd + "/a", ""},
  };
  for (const auto& c : cases) check(bridge, c);
}

TEST(WindowCommands, WorkOnTheNamedWindow) {
  Bridge bridge;
  // A reference into the fake platform, so the counters checked at the end show what the commands
  // did to this window.
  auto& main = bridge.platform.main();
  const json kMain = {{"label", "main"}};
  // Order matters here: is_fullscreen is false in the first row and true after set_fullscreen. The
  // inner and outer heights differ, 900 and 938, so answering one for the other would show.
  const Expect cases[] = {
      {"plugin:window|is_fullscreen", kMain, true, false, ""},
      {"plugin:window|set_fullscreen", {{"label", "main"}, {"value", true}}, true, nullptr, ""},
      {"plugin:window|is_fullscreen", kMain, true, true, ""},
      {"plugin:window|set_fullscreen", {{"label", "main"}, {"value", "yes"}}, false, nullptr,
       "invalid args `value` for command `plugin:window|set_fullscreen`: …"},
      {"plugin:window|title", kMain, true, "Tamor|Link", ""},
      {"plugin:window|inner_size", kMain, true, {{"width", 1400}, {"height", 900}}, ""},
      {"plugin:window|outer_size", kMain, true, {{"width", 1400}, {"height", 938}}, ""},
      {"plugin:window|scale_factor", kMain, true, 1.5, ""},
      {"plugin:window|is_maximized", kMain, true, false, ""},
      {"plugin:window|is_visible", kMain, true, true, ""},
      {"plugin:window|is_focused", kMain, true, false, ""},
      {"plugin:window|close", kMain, true, nullptr, ""},
      {"plugin:window|destroy", kMain, true, nullptr, ""},
      {"plugin:window|title", {{"label", "ghost"}}, false, nullptr, "window not found"},
      {"plugin:window|destroy", {{"label", "ghost"}}, false, nullptr, "window not found"},
      {"plugin:window|title", {}, false, nullptr,
       "invalid args `label` for command `plugin:window|title`: command plugin:window|title missing required key "
       "label"},
  };
  for (const auto& c : cases) check(bridge, c);
  // Close is counted as a request and destroy on its own. The failed destroy for "ghost" must not
  // reach this window, so both counts stay at 1.
  EXPECT_EQ(main.close_requests, 1);
  EXPECT_EQ(main.destroyed, 1);
}

// Reports its closing through a pointer, so the test can still see it after the table has let go
// of the object. The bool has to outlive the resource.
struct Closable : Resource {
  bool* closed;
  explicit Closable(bool* c) : closed(c) {}
  void close() override { *closed = true; }
};

TEST(ResourcesCommands, CloseTakesTheEntryOnce) {
  Bridge bridge;
  bool closed = false;
  // The global table is shared by the whole process, so the id cannot be known in advance, and the
  // expected message is built from the one returned.
  const auto rid = ResourceTable::global().add(std::make_shared<Closable>(&closed));
  const std::string invalid = "resource id " + std::to_string(rid) + " is invalid";
  // The first row closes and removes the entry, so the same id fails in the second. An id of 2 to
  // the 40th must be named in full, not cut to a smaller number that could match an entry. A
  // negative id already fails as an argument, with another message.
  const Expect cases[] = {
      {"plugin:resources|close", {{"rid", rid}}, true, nullptr, ""},
      {"plugin:resources|close", {{"rid", rid}}, false, nullptr, invalid},
      {"plugin:resources|close", {{"rid", 1ull << 40}}, false, nullptr, "resource id 1099511627776 is invalid"},
      {"plugin:resources|close", {{"rid", -1}}, false, nullptr,
       "invalid args `rid` for command `plugin:resources|close`: …"},
  };
  for (const auto& c : cases) check(bridge, c);
  EXPECT_TRUE(closed);
  EXPECT_EQ(ResourceTable::global().get(rid), nullptr);
}

// Uses a table of its own, so the size at the end counts just the two entries added here.
TEST(ResourceTable, IdsAreDistinctAndTypedLookupsCheckTheType) {
  ResourceTable table;
  bool closed = false;
  // An unrelated resource type, there to make the typed lookup fail on an id that does exist.
  struct Other : Resource {};
  const auto a = table.add(std::make_shared<Closable>(&closed));
  const auto b = table.add(std::make_shared<Other>());
  EXPECT_NE(a, b);
  EXPECT_NE(table.get_as<Closable>(a), nullptr);
  EXPECT_EQ(table.get_as<Closable>(b), nullptr);
  // The first take removes the entry and the second finds nothing. The typed lookups above removed
  // nothing, so one entry is left at the end.
  EXPECT_NE(table.take(b), nullptr);
  EXPECT_EQ(table.take(b), nullptr);
  EXPECT_FALSE(closed) << "taking hands over without closing";
  EXPECT_EQ(table.size(), 1u);
}

// Follows one listener through its whole life: listen returns an id, two emits queue scripts, the
// main loop runs them, and unlisten with that id ends it.
TEST(EventCommands, ListenEmitUnlistenThroughTheBridge) {
  Bridge bridge;
  auto listen = bridge.call("plugin:event|listen",
                            {{"event", "host://close-requested"}, {"target", {{"kind", "Any"}}}, {"handler", 77}});
  ASSERT_TRUE(listen.result.ok) << listen.result.error;
  const auto id = listen.result.value.get<std::uint32_t>();
  EXPECT_TRUE(bridge.events.has_listener("host://close-requested", "main"));

  ASSERT_TRUE(bridge.call("plugin:event|emit", {{"event", "host://close-requested"}, {"payload", {{"a", 1}}}}).result.ok);
  // This emit has no payload, and the listener gets null for it. The target names the label of the
  // window; the listener registered with kind "Any" hears it too.
  ASSERT_TRUE(bridge.call("plugin:event|emit_to", {{"target", {{"kind", "AnyLabel"}, {"label", "main"}}},
                                                   {"event", "host://close-requested"}})
                  .result.ok);
  // Emitting only queues the scripts; without this call the window would have run none.
  bridge.platform.run_posted();
  // What the page's callback receives: the event name, the id given by listen and the payload. The
  // 77 from the listen call is the callback to run and stands outside this argument.
  const json argument = {{"event", "host://close-requested"}, {"id", id}, {"payload", {{"a", 1}}}};
  const json second = {{"event", "host://close-requested"}, {"id", id}, {"payload", nullptr}};
  EXPECT_EQ(bridge.platform.main().scripts,
            (std::vector<std::string>{EventHub::callback_script(77, argument), EventHub::callback_script(77, second)}));

  // Here the id is passed as "eventId", while the delivered argument calls it "id".
  ASSERT_TRUE(bridge.call("plugin:event|unlisten", {{"event", "host://close-requested"}, {"eventId", id}}).result.ok);
  EXPECT_FALSE(bridge.events.has_listener("host://close-requested", "main"));
}

TEST(EventCommands, RejectBadNamesAndArguments) {
  Bridge bridge;
  const std::string kBadName = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  // Each bad name comes with otherwise usable arguments, so the name is what fails. In listen the
  // target has to be an object with a kind: the string "Any" and an empty object are both refused.
  // The last row shows that emit needs no payload.
  const Expect cases[] = {
      {"plugin:event|listen", {{"event", "a b"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, false, nullptr,
       kBadName},
      {"plugin:event|emit", {{"event", "a.b"}}, false, nullptr, kBadName},
      {"plugin:event|emit_to", {{"target", "main"}, {"event", "<x>"}}, false, nullptr, kBadName},
      {"plugin:event|unlisten", {{"event", "a*"}, {"eventId", 1}}, false, nullptr, kBadName},
      {"plugin:event|listen", {{"event", "ok"}, {"target", {{"kind", "Any"}}}}, false, nullptr,
       "invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen missing required key "
       "handler"},
      {"plugin:event|listen", {{"event", "ok"}, {"target", "Any"}, {"handler", 1}}, false, nullptr,
       "invalid args `target` for command `plugin:event|listen`: …"},
      {"plugin:event|listen", {{"event", "ok"}, {"target", json::object()}, {"handler", 1}}, false, nullptr,
       "invalid args `target` for command `plugin:event|listen`: …"},
      {"plugin:event|emit", {{"event", "ok"}}, true, nullptr, ""},
  };
  for (const auto& c : cases) check(bridge, c);
  // A refused listen must not leave a listener behind under the bad name.
  EXPECT_FALSE(bridge.events.has_listener("a b", "main"));
}

}  // namespace
}  // namespace tamorlink
