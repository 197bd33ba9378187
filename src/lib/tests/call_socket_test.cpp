/*
 * Runs a CallSocket over a real Unix socket pair, with the test holding the page's end. PageEnd
 * writes call frames and reads reply frames, while serve decodes each call, hands it to Host and
 * carries the answer back through a Responder. Where serve has its own thread, a test calls shut
 * before join, because serve runs until the channel ends. Host's vectors are filled by the serving
 * side, so a test reads them after a join or after a reply that proves the call was taken.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "call_socket.hpp"
#include "call_socket_wire.hpp"

namespace tamorlink {
namespace {

namespace wire = call_socket;

struct Reply {
  std::uint32_t id;
  int kind;
  std::string body;
};

// The page's end of the socket, written and read as the extension does.
class PageEnd {
 public:
  // The destructor closes just fd_; the other end is handed to CallSocket. The check is EXPECT
  // because gtest's fatal ASSERT returns from the function and cannot be used in a constructor.
  PageEnd() {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    fd_ = pair[0];
    host = std::make_shared<CallSocket>(pair[1]);
  }
  ~PageEnd() {
    if (fd_ >= 0) close(fd_);
  }

  // Sends one frame: the fixed head, then token, command, args, headers, key and body with no
  // separators, so the lengths in the head are the only way to split them. A "json" call with no
  // body sends 3 + 4 + 7 + 2 + 0 + 0 = 16 bytes after the head. has_bytes is separate from the
  // body because an empty body can still count as bytes.
  void call(std::uint32_t id, const std::string& command, const std::string& body = "", bool has_bytes = false,
            const std::string& token = "t0k") {
    const std::string args = R"({"n":1})", headers = "{}", key = has_bytes ? "data" : "";
    wire::CallHead head{id,
                        has_bytes ? wire::kHasBytes : 0,
                        static_cast<std::uint32_t>(token.size()),
                        static_cast<std::uint32_t>(command.size()),
                        static_cast<std::uint32_t>(args.size()),
                        static_cast<std::uint32_t>(headers.size()),
                        static_cast<std::uint32_t>(key.size()),
                        0,
                        body.size()};
    send_raw(head, token + command + args + headers + key + body);
  }

  // Head and rest come in separately so that a test can announce lengths that do not match what
  // follows.
  void send_raw(const wire::CallHead& head, const std::string& rest) {
    std::string frame(reinterpret_cast<const char*>(&head), sizeof head);
    frame += rest;
    iovec part{frame.data(), frame.size()};
    ASSERT_TRUE(wire::write_all(fd_, &part, 1));
  }

  // Blocks until a whole frame is there, so call it only when one is due. MSG_WAITALL is needed
  // because a stream socket may hand over a frame in pieces.
  Reply reply() {
    wire::ReplyHead head{};
    EXPECT_EQ(recv(fd_, &head, sizeof head, MSG_WAITALL), static_cast<ssize_t>(sizeof head));
    std::string body(head.length, '\0');
    if (head.length) EXPECT_EQ(recv(fd_, body.data(), body.size(), MSG_WAITALL), static_cast<ssize_t>(body.size()));
    return {head.id, head.kind, body};
  }

  // True when the host closed its end.
  bool closed_by_host() {
    char c;
    return recv(fd_, &c, 1, 0) == 0;
  }

  std::shared_ptr<CallSocket> host;

 private:
  int fd_ = -1;
};

// Answers by command name; "drop" lets the responder go unanswered, "hold" keeps it for later.
struct Host {
  std::vector<SocketCall> calls;
  std::vector<Responder> held;

  // The name is copied first because the call is moved into calls on the next line, and the
  // answers then read it from there. A name that matches no branch lets respond die unanswered
  // when the function ends; "hold" avoids that by storing a copy.
  void operator()(SocketCall call, Responder respond) {
    const std::string command = call.command;
    calls.push_back(std::move(call));
    if (command == "json") respond.ok({{"echo", calls.back().args}});
    if (command == "bytes") respond(InvokeResult::binary(calls.back().body + "!"));
    if (command == "error") respond.fail("no such file: \xff");
    if (command == "hold") held.push_back(respond);
  }
};

TEST(CallSocket, AnswersEachCallWithItsIdAndKind) {
  PageEnd page;
  Host host;
  // std::ref makes serve work on this Host; with a copy, the calls checked below would stay empty.
  std::thread serving([&] { page.host->serve(std::ref(host)); });

  // The byte strings are built with an explicit length, since a plain literal would end at its
  // first zero byte: the 3 bytes 0, 1, 2 come back as 4 with "!" added. The error text holds a
  // byte that is not UTF-8 and has to arrive unchanged.
  const struct {
    std::uint32_t id;
    const char* command;
    std::string body;
    bool has_bytes;
    Reply expected;
  } cases[] = {
      {7, "json", "", false, {7, wire::kJson, R"({"echo":"{\"n\":1}"})"}},
      {8, "bytes", std::string("\0\1\2", 3), true, {8, wire::kBytes, std::string("\0\1\2!", 4)}},
      {9, "bytes", "", true, {9, wire::kBytes, "!"}},
      {10, "error", "", false, {10, wire::kError, "no such file: \xff"}},
      {11, "drop", "", false, {11, wire::kError, "channel closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    page.call(c.id, c.command, c.body, c.has_bytes);
    const Reply got = page.reply();
    EXPECT_EQ(got.id, c.expected.id);
    EXPECT_EQ(got.kind, c.expected.kind);
    EXPECT_EQ(got.body, c.expected.body);
  }
  page.host->shut();
  serving.join();

  ASSERT_EQ(host.calls.size(), std::size(cases));
  EXPECT_EQ(host.calls[0].token, "t0k");
  EXPECT_EQ(host.calls[0].args, R"({"n":1})");
  EXPECT_EQ(host.calls[0].headers, "{}");
  EXPECT_FALSE(host.calls[0].has_bytes);
  EXPECT_TRUE(host.calls[2].has_bytes);  // empty bytes are still bytes
  EXPECT_EQ(host.calls[1].key, "data");
}

TEST(CallSocket, CallbacksTravelBetweenTheAnswersInTheOrderMade) {
  PageEnd page;
  Host host;
  std::thread serving([&] { page.host->serve(std::ref(host)); });
  page.call(5, "hold");
  page.call(6, "json");
  EXPECT_EQ(page.reply().id, 6u);  // "hold" was taken before 6 came back
  page.host->call_back(42, R"({"status":200})");
  // This id needs more than 32 bits, so a cut to 32 would turn it into 0 and show in the frame.
  page.host->call_back(std::uint64_t{1} << 40, "\"300000\"");
  // A callback frame has id 0 and starts its body with the 8 raw bytes of the callback id; this
  // answer keeps the id of its call, 5.
  host.held.at(0).ok(1);
  const std::uint64_t first = 42, second = std::uint64_t{1} << 40;
  const Reply expected[] = {
      {0, wire::kCallback, std::string(reinterpret_cast<const char*>(&first), 8) + R"({"status":200})"},
      {0, wire::kCallback, std::string(reinterpret_cast<const char*>(&second), 8) + "\"300000\""},
      {5, wire::kJson, "1"},
  };
  for (const Reply& want : expected) {
    const Reply got = page.reply();
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.body, want.body);
  }
  page.host->shut();
  serving.join();
}

TEST(CallSocket, AnswersMayComeLaterAndInAnyOrder) {
  PageEnd page;
  Host host;
  std::thread serving([&] { page.host->serve(std::ref(host)); });
  page.call(1, "hold");
  page.call(2, "hold");
  page.call(3, "json");
  EXPECT_EQ(page.reply().id, 3u);
  // Answers from a thread that did not serve the call, using copies of the responders. Call 2 is
  // answered before call 1, so the page has to match replies by id.
  std::thread([held = host.held] { held[1].ok(2); }).join();
  EXPECT_EQ(page.reply().id, 2u);
  host.held[0].ok(1);
  EXPECT_EQ(page.reply().id, 1u);
  page.host->shut();
  serving.join();
}

TEST(CallSocket, AHeadOverTheLimitsEndsTheChannel) {
  const struct {
    const char* what;
    std::uint32_t token_length;
    std::uint64_t body_length;
  } cases[] = {
      {"texts", static_cast<std::uint32_t>(wire::kMaxTextLength + 1), 0},
      {"bytes", 3, wire::kMaxBodyLength + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageEnd page;
    Host host;
    wire::CallHead head{1, 0, c.token_length, 0, 0, 0, 0, 0, c.body_length};
    page.send_raw(head, "t0k");
    // Only the token follows the head and the page's end stays open, so serve has to refuse on the
    // head alone; waiting for the announced bytes would block here for good.
    page.host->serve(std::ref(host));  // returns by itself
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST(CallSocket, ACallCutShortIsNotDispatched) {
  PageEnd page;
  Host host;
  // The head announces 3 + 4 + 10 = 17 bytes after it, and 12 are sent.
  wire::CallHead head{1, 0, 3, 4, 0, 0, 0, 0, 10};
  page.send_raw(head, "t0kjson12345");  // 2 bytes short
  std::thread serving([&] { page.host->serve(std::ref(host)); });
  // The shut may come before or during the read of the body; in both cases serve has to return
  // without handing the partial call on.
  page.host->shut();
  serving.join();
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace tamorlink
