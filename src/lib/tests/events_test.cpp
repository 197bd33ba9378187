/*
 * Tests how events travel from emit to the page. EventHub picks the matching listeners and posts a
 * script for each to the platform; run_posted then plays the main loop, and the fake window
 * records what it ran. Nothing is delivered before run_posted, so tests call it before they look
 * at the scripts. callbacks_run turns recorded scripts back into handler and argument pairs.
 * Further tests cover event names, the script text and what happens when a page goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "host_fakes.hpp"
#include "page_message.hpp"

namespace tamorlink {
namespace {

using fakes::FakePlatform;

// An array and not a pointer, because callbacks_run takes the length of the prefix from sizeof.
const char kRun[] = "window.__HOST_INTERNALS__.__runCallback(";

// The (handler, argument) pairs of the scripts a window ran.
std::vector<std::pair<std::uint64_t, json>> callbacks_run(const std::vector<std::string>& scripts) {
  std::vector<std::pair<std::uint64_t, json>> out;
  for (const auto& s : scripts) {
    EXPECT_TRUE(s.starts_with(kRun)) << s;
    // The handler is all digits, so the first comma and space end it, whatever the argument
    // contains.
    const auto comma = s.find(", ");
    // Skips the comma and space and leaves out the closing bracket. In a script of 20 characters
    // with the comma at 14, the literal starts at 16 and is 20 - 14 - 3 = 3 long, which leaves the
    // bracket at 19.
    const json text = json::parse(s.substr(comma + 2, s.size() - comma - 3));
    // Parsed twice, as the page does: the literal gives a string, and that string is the JSON text
    // of the argument. The piece given to stoull may run past the digits, but stoull stops at the
    // comma.
    out.emplace_back(std::stoull(s.substr(sizeof kRun - 1, comma)), json::parse(text.get<std::string>()));
  }
  return out;
}

// An empty name is refused, and so are letters outside ASCII, which arrive as bytes above 127.
TEST(EventNames, OnlyLettersDigitsAndFourMarks) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"geolocation://location", true}, {"host://close-requested", true}, {"a_B-9:/", true},
               {"", false}, {"with space", false}, {"dot.ted", false}, {"star*", false}, {"umlaut\xC3\xA4", false},
               {"quote\"", false}};
  for (const auto& c : cases) EXPECT_EQ(EventHub::valid_event_name(c.name), c.valid) << c.name;
}

// The argument travels as a string holding its JSON text, which the page parses: an object
// literal would lose a "__proto__" key. The script stays inert whatever the text holds.
TEST(CallbackScript, CallsTheRegisteredCallbackWithJsonTextInAString) {
  // Two layers of escaping: the argument becomes JSON text, and that text is quoted again as a
  // string, so a line break ends up as two backslashes and an n. "</" is written as "<\/" so that
  // it cannot end a script element, and the separators U+2028 and U+2029 become escapes. The
  // literals are split after \xA8 and \xA9 because b and c are hex digits and would be read as
  // part of the escape.
  const struct {
    json argument;
    std::string expected_literal;
  } cases[] = {
      {{{"event", "e"}, {"id", 3}, {"payload", 7}}, R"("{\"event\":\"e\",\"id\":3,\"payload\":7}")"},
      {{{"__proto__", {{"polluted", true}}}}, R"("{\"__proto__\":{\"polluted\":true}}")"},
      {"</script><script>alert(1)</script>", R"("\"<\/script><script>alert(1)<\/script>\"")"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", R"("\"a\u2028b\u2029c\"")"},
      {"line\nbreak \"quoted\"", R"("\"line\\nbreak \\\"quoted\\\"\"")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument.dump());
    EXPECT_EQ(EventHub::callback_script(42, c.argument), std::string(kRun) + "42, " + c.expected_literal + ")");
    EXPECT_EQ(json::parse(json::parse(c.expected_literal).get<std::string>()), c.argument)
        << "the literal decodes to the same value";
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the delivery.
  EXPECT_EQ(EventHub::callback_script(1, "bad \xFF byte"), std::string(kRun) + "1, \"\\\"bad \xEF\xBF\xBD byte\\\"\")");
}

// From the page's message to the listener's script, whichever way the call came: the payload's
// keys in the order they were sent, "__proto__" among them.
TEST(EventHub, APayloadKeepsTheOrderOfItsKeys) {
  // The keys are out of alphabetical order at each level, b before a, z before y and d before c,
  // so a step that sorts them would show.
  const std::string payload = R"({"b":1,"a":{"z":true,"y":null},"__proto__":{"p":1},"n":[{"d":1,"c":2}]})";
  const std::string args = R"({"event":"ordered","payload":)" + payload + "}";
  // The same arguments go through both decoders, and each result has to lead to the same script.
  const auto message = decode_script_message(R"({"token":"t","cmd":"plugin:event|emit","args":)" + args + "}", "t");
  const auto bytes_call = decode_bytes_call("plugin:event|emit", args, "", "", "");
  for (const auto& call : {message, bytes_call}) {
    ASSERT_TRUE(call.has_value());
    // A new bridge for each call, so the listener's id is 1 both times, as the expected text has
    // it.
    fakes::Bridge bridge;
    ASSERT_TRUE(bridge.call("plugin:event|listen", {{"event", "ordered"}, {"target", {{"kind", "Any"}}}, {"handler", 9}}).result.ok);
    fakes::PendingAnswer emitted;
    InvokeCall emit = *call;
    emit.origin = fakes::main_origin();
    bridge.router.invoke(emit, emitted.responder());
    ASSERT_TRUE(emitted.get().result.ok);
    bridge.platform.run_posted();
    ASSERT_EQ(bridge.platform.main().scripts.size(), 1u);
    const std::string& script = bridge.platform.main().scripts[0];
    const json text = json::parse(script.substr(script.find(", ") + 2, script.size() - script.find(", ") - 3));
    // Compared as text, because comparing parsed values would not notice a changed key order.
    EXPECT_EQ(text.get<std::string>(), R"({"event":"ordered","id":1,"payload":)" + payload + "}");
  }
}

TEST(EventHub, DeliversOnTheMainThreadInTheListenersWindow) {
  FakePlatform platform;
  auto& second = platform.add_window("second");
  EventHub hub(platform);
  const auto first_id = hub.listen("geolocation://location", {"Any", ""}, 11, "main");
  const auto second_id = hub.listen("geolocation://location", {"Any", ""}, 12, "second");
  // Listens for another event, so handler 13 must not appear and just two jobs are posted below.
  hub.listen("host://close-requested", {"Any", ""}, 13, "main");
  EXPECT_LT(first_id, second_id);

  ASSERT_EQ(hub.emit("geolocation://location", 5), std::nullopt);
  EXPECT_TRUE(platform.main().scripts.empty()) << "nothing runs before the main loop does";
  EXPECT_EQ(platform.run_posted(), 2u);
  using Calls = std::vector<std::pair<std::uint64_t, json>>;
  EXPECT_EQ(callbacks_run(platform.main().scripts),
            (Calls{{11, {{"event", "geolocation://location"}, {"id", first_id}, {"payload", 5}}}}));
  EXPECT_EQ(callbacks_run(second.scripts),
            (Calls{{12, {{"event", "geolocation://location"}, {"id", second_id}, {"payload", 5}}}}));
}

// All listeners live in the window "main"; the label in a target is a filter on who is addressed,
// not the place where the script runs. "Any" hears every emit here, while "AnyLabel" hears the
// untargeted one and those sent to its own label. An emit to "second" therefore reaches handlers 1
// and 3.
TEST(EventHub, TargetsChooseTheListeners) {
  FakePlatform platform;
  EventHub hub(platform);
  hub.listen("tick", {"Any", ""}, 1, "main");
  hub.listen("tick", {"AnyLabel", "main"}, 2, "main");
  hub.listen("tick", {"AnyLabel", "second"}, 3, "main");
  hub.listen("other", {"Any", ""}, 4, "main");
  const struct {
    std::optional<std::string> to;  // nullopt: untargeted
    std::vector<std::uint64_t> handlers;
  } cases[] = {{std::nullopt, {1, 2, 3}}, {"main", {1, 2}}, {"second", {1, 3}}, {"nobody", {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to.value_or("(untargeted)"));
    // Scripts pile up in the fake window, so those of the previous case are cleared first.
    platform.main().scripts.clear();
    ASSERT_EQ(c.to ? hub.emit_to(*c.to, "tick", nullptr) : hub.emit("tick", nullptr), std::nullopt);
    platform.run_posted();
    std::vector<std::uint64_t> handlers;
    for (const auto& [handler, argument] : callbacks_run(platform.main().scripts)) handlers.push_back(handler);
    EXPECT_EQ(handlers, c.handlers);
  }
}

TEST(EventHub, UnlistenStopsDeliveryOnlyForTheNamedEvent) {
  FakePlatform platform;
  EventHub hub(platform);
  const auto id = hub.listen("tick", {"Any", ""}, 1, "main");
  // An id alone is not enough: the event name has to match too, or the listener stays.
  hub.unlisten("tock", id);
  EXPECT_TRUE(hub.has_listener("tick", "main")) << "the id belongs to another event";
  hub.unlisten("tick", id);
  EXPECT_FALSE(hub.has_listener("tick", "main"));
  ASSERT_EQ(hub.emit("tick", 1), std::nullopt);
  EXPECT_EQ(platform.run_posted(), 0u);
}

// emit returns an error text, or nullopt when nothing went wrong.
TEST(EventHub, EmitFailures) {
  FakePlatform platform;
  EventHub hub(platform);
  hub.listen("tick", {"Any", ""}, 1, "main");
  EXPECT_EQ(hub.emit("bad name", 1),
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  platform.accepting = false;
  EXPECT_NE(hub.emit("tick", 1), std::nullopt) << "a loop that takes no jobs is reported";
  // Succeeds even while the loop takes no jobs, since without a listener the loop is not asked.
  EXPECT_EQ(hub.emit("unheard", 1), std::nullopt) << "no listener, nothing to post";
}

TEST(EventHub, EmitsFromOtherThreadsArriveOnTheMainLoop) {
  FakePlatform platform;
  EventHub hub(platform);
  hub.listen("geolocation://location", {"Any", ""}, 9, "main");
  std::vector<std::thread> threads;
  // The number is captured by value, as the loop changes i while the threads run.
  for (int i = 1; i <= 4; ++i) threads.emplace_back([&hub, i] { hub.emit("geolocation://location", i); });
  // All threads have to finish first, or a late emit could miss the single run of the loop below.
  for (auto& t : threads) t.join();
  platform.run_posted();
  std::vector<int> payloads;
  for (const auto& [handler, argument] : callbacks_run(platform.main().scripts))
    payloads.push_back(argument.at("payload").get<int>());
  // The threads may queue in any order, so only the set of payloads is compared.
  std::sort(payloads.begin(), payloads.end());
  EXPECT_EQ(payloads, (std::vector<int>{1, 2, 3, 4}));
}

// A page that goes (a new load, a lost web process) takes its listeners and the scripts still
// queued for it: a close request then finds no listener of a page that cannot answer, and the
// next page starts with none of the last one's.
TEST(EventHub, APageThatGoesTakesItsListenersAndQueuedScriptsWithIt) {
  FakePlatform platform;
  auto& second = platform.add_window("second");
  EventHub hub(platform);
  hub.listen("host://close-requested", {"Any", ""}, 1, "main");
  hub.listen("tick", {"Any", ""}, 2, "main");
  hub.listen("tick", {"Any", ""}, 3, "second");
  // Queues one script for each window before the page goes, so the test can show that just the one
  // for "main" is discarded.
  ASSERT_EQ(hub.emit("tick", 1), std::nullopt);
  // Read before forget_page, which gives the window a new page number; the old one stands for work
  // that belongs to the page that went.
  const auto old_page = hub.page("main");

  // Returns how many listeners were removed: two in "main", while the one in "second" stays.
  EXPECT_EQ(hub.forget_page("main"), 2u);
  EXPECT_NE(hub.page("main"), old_page);
  EXPECT_EQ(hub.page("second"), 0u) << "another window keeps its page";
  EXPECT_FALSE(hub.has_listener("host://close-requested", "main"));
  EXPECT_TRUE(hub.has_listener("tick", "second"));
  // A script for a page that went is still reported as accepted, but the loop below does not run
  // it.
  EXPECT_EQ(hub.run_in_page("main", old_page, "late callback"), true);
  platform.run_posted();
  EXPECT_TRUE(platform.main().scripts.empty()) << "queued for the page that went";
  EXPECT_EQ(second.scripts.size(), 1u);

  // Ten reloads, each page listening once: one listener, the last page's.
  for (int reload = 0; reload < 10; ++reload) {
    // Each round removes exactly the one listener it added; a higher count would mean that earlier
    // pages left some behind.
    hub.listen("host://close-requested", {"Any", ""}, 100 + reload, "main");
    EXPECT_EQ(hub.forget_page("main"), 1u);
  }
  // Its handler number lies outside 100 to 109, so the callback found below can only be from the
  // last page.
  hub.listen("host://close-requested", {"Any", ""}, 200, "main");
  ASSERT_EQ(hub.emit_to("main", "host://close-requested", nullptr), std::nullopt);
  platform.run_posted();
  ASSERT_EQ(callbacks_run(platform.main().scripts).size(), 1u);
  EXPECT_EQ(callbacks_run(platform.main().scripts)[0].first, 200u);
  // With the current page number the script does run, in contrast to the late callback above.
  ASSERT_TRUE(hub.run_in_page("main", hub.page("main"), "current callback"));
  platform.run_posted();
  EXPECT_EQ(platform.main().scripts.back(), "current callback");
}

}  // namespace
}  // namespace tamorlink
