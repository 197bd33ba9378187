// The HTTP commands against the loopback HTTPS test server (testing/servers), which answers for
// every host under the test domains with a certificate of the test authority that
// testing/tls/setup-test-ca.sh makes trusted system-wide.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "command_sets.hpp"
#include "host_fakes.hpp"
#include "http_client.hpp"
#include "resources.hpp"

namespace tamorlink {
namespace {

namespace fs = std::filesystem;

const std::string kDomain1 = TAMORLINK_TEST_DOMAIN_1;
const std::string kDomain2 = TAMORLINK_TEST_DOMAIN_2;

// An empty result means success, whatever the command printed. A failure gives its output, with
// stderr merged in, or the raw wait status if it printed nothing: a silent exit code 1 reads as
// "exit status 256" on Linux.
std::string run_capturing(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "cannot run " + command;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  const int status = ::pclose(pipe);
  return status == 0 ? std::string() : out.empty() ? "exit status " + std::to_string(status) : out;
}

// One server for the whole test program, started on first use and ended with the program.
class TestServer {
 public:
  // The local static is built by the first caller, which then pays for the certificate script and
  // the server start. A failed start is remembered in problem_ and not tried again, so later tests
  // skip at once.
  static TestServer& get() {
    static TestServer server;
    return server;
  }
  ~TestServer() {
    // pid_ is -1 if set-up stopped before the fork or the fork failed. The check matters because
    // kill with pid -1 would signal every process this user may reach.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
  }
  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  std::string url(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  // Sets up the certificates, starts node on a port the system picks (--port 0), and reads that
  // port from the first line the server prints. Whatever goes wrong ends up as text in problem_
  // instead of an exception, and REQUIRE_SERVER turns it into a skip.
  TestServer() {
    const std::string source = TAMORLINK_SOURCE_DIR;
    problem_ = run_capturing(source + "/testing/tls/setup-test-ca.sh " + kDomain1 + " " + kDomain2);
    if (!problem_.empty()) {
      problem_ = "the test certificate authority could not be set up (run testing/tls/setup-test-ca.sh as root): " +
                 problem_;
      return;
    }
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) {
      problem_ = "no pipe";
      return;
    }
    const std::string script = source + "/testing/servers/test-https-server.mjs";
    // The child does nothing but wire its pipes and exec. If exec fails it leaves through _exit,
    // so the parent's static destructors and exit handlers do not run a second time in the copy.
    // The parent then reads end of file instead of a port.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("node", "node", script.c_str(), "--port", "0", "--exit-with-stdin", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The write end of the server's stdin stays open as long as this program lives. The kernel
    // closes it even after a crash, which gives the server the end of input that --exit-with-stdin
    // asks it to act on.
    stdin_fd_ = in[1];
    // Reading byte by byte up to the newline blocks until the server has reported its port, so no
    // test connects too early. An empty or non-numeric line makes atoi return 0, which counts as a
    // failed start.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) problem_ = "the test server did not start (is node installed?): " + line;
  }

  std::string problem_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. It must come before the first use of a server URL, since port() is 0
// after a failed start.
#define REQUIRE_SERVER()                                                      \
  do {                                                                        \
    if (!TestServer::get().problem().empty()) GTEST_SKIP() << TestServer::get().problem(); \
  } while (false)

// sync_url and files_url reach the same server and port under hosts of two different domains. That
// is what lets a test redirect to another admitted host or check that cookies stay with theirs.
std::string sync_url(const std::string& path) { return TestServer::get().url("sync." + kDomain1, path); }
std::string files_url(const std::string& path) { return TestServer::get().url("files." + kDomain2, path); }

// Byte i is i modulo 251, the same rule the server uses for /bytes. Because 251 does not divide
// the chunk sizes, a lost or repeated chunk shows: 65536 modulo 251 is 25, so everything behind a
// missing 64 KiB chunk would be off by 25.
std::string pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

// Must stay equal to the text behind the server's /gzip, /deflate and /br. It has 18890 bytes: 10
// lines of 7, 90 of 8, 900 of 9 and 1000 of 10.
std::string compressible_text() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A file that cannot be opened reads as an empty string, so a test that means "no such file" has
// to ask fs::exists as well.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// --- straight on the client -----------------------------------------------------------------------

struct Fetched {
  // Empty if the request failed before its head arrived. With a head and a failure together, the
  // body broke off and `body` holds what came before that.
  std::optional<HttpHead> head;
  std::string failure;  // of the head or the body
  std::string body;
  std::size_t chunks = 0;
  std::size_t largest_chunk = 0;
  std::size_t most_buffered = 0;
};

struct Started {
  std::variant<HttpHead, HttpFailure> outcome;
  std::shared_ptr<HttpTransfer> transfer;
};

// Turns the callback of HttpClient::start into a blocking call that ends with the head or the
// failure. The promise is held by a shared_ptr because a promise cannot be copied and the callback
// has to stay copyable.
Started start(HttpClient& client, HttpRequestSpec spec) {
  auto promise = std::make_shared<std::promise<Started>>();
  auto future = promise->get_future();
  client.start(std::move(spec), [promise](std::variant<HttpHead, HttpFailure> outcome,
                                          const std::shared_ptr<HttpTransfer>& transfer) {
    promise->set_value({std::move(outcome), transfer});
  });
  return future.get();
}

// One read gives one piece: a string of body bytes, an HttpFailure, or the remaining alternative
// for the regular end. After either of the last two the callers stop reading.
BodyPiece read_piece(HttpTransfer& transfer) {
  auto promise = std::make_shared<std::promise<BodyPiece>>();
  auto future = promise->get_future();
  transfer.read([promise](BodyPiece piece) { promise->set_value(std::move(piece)); });
  return future.get();
}

// With fill_to, reading starts only once that much waits unread (the transfer pauses there).
Fetched fetch(HttpClient& client, HttpRequestSpec spec, std::size_t fill_to = 0) {
  Fetched out;
  auto started = start(client, std::move(spec));
  if (auto* failure = std::get_if<HttpFailure>(&started.outcome)) {
    out.failure = failure->message;
    return out;
  }
  out.head = std::get<HttpHead>(started.outcome);
  // Waits at most 3000 times 10 ms, about 30 seconds, for the buffer to fill. With fill_to 0 the
  // condition is false at once, so an ordinary fetch does not sleep here.
  for (int i = 0; i < 3000 && started.transfer->buffered() < fill_to; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(started.transfer->buffered(), fill_to) << "the buffer never filled";
  for (;;) {
    // Sampled before the read takes its chunk away, since that is when the buffer is at its
    // fullest from the reader's side.
    out.most_buffered = std::max(out.most_buffered, started.transfer->buffered());
    auto piece = read_piece(*started.transfer);
    if (auto* chunk = std::get_if<std::string>(&piece)) {
      out.body += *chunk;
      ++out.chunks;
      out.largest_chunk = std::max(out.largest_chunk, chunk->size());
    } else {
      // Both a failure and the regular end leave the loop here. They differ in `failure` alone,
      // which stays empty after a complete body.
      if (auto* failure = std::get_if<HttpFailure>(&piece)) out.failure = failure->message;
      return out;
    }
  }
}

HttpRequestSpec get(const std::string& url) {
  HttpRequestSpec spec;
  spec.url = url;
  return spec;
}

std::string header(const HttpHead& head, const std::string& name) {
  for (const auto& [n, v] : head.headers)
    if (n == name) return v;
  return "";
}

// What the server saw, asked on a side channel.
nlohmann::json server_requests() {
  // A client of its own, so the question does not disturb the cookies or connections of the client
  // under test. The exact lists the tests compare with rely on the server leaving its /__ paths
  // out of the record.
  HttpClient probe({});
  auto answer = fetch(probe, get(sync_url("/__requests")));
  return nlohmann::json::parse(answer.body);
}
// The server and its record are shared by the whole test program. A test that checks what the
// server saw has to reset first, or it finds the requests of earlier tests.
void reset_server() {
  HttpClient probe({});
  fetch(probe, get(sync_url("/__reset")));
}
std::vector<std::string> seen_paths() {
  std::vector<std::string> paths;
  for (const auto& r : server_requests()) paths.push_back(r["url"].get<std::string>());
  return paths;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tl-http-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, which is why it gets the string's own
    // writable buffer. The returned pointer leads into that buffer, and path_ copies it before the
    // string goes.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The overload with an error code does not throw for a file that cannot be removed, which
    // matters inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(HttpClient, StreamsBodiesInBoundedChunks) {
  REQUIRE_SERVER();
  HttpClient::Options options;
  // Chunks of 65536 bytes and a buffer of 262144. With the slack of one 64 KiB write, a reader may
  // find up to 327680 bytes waiting.
  options.chunk_size = 64 * 1024;
  options.buffer_limit = 256 * 1024;
  HttpClient client(options);
  struct Case {
    std::string path;
    std::size_t size;
    bool slow_reader;  // lets the buffer fill first: the transfer pauses and resumes
  };
  // The sizes cover no body, less than one chunk, and many chunks. The two slow readers get bodies
  // sent chunked and compressed; for the gzip case the expected size and pattern are those of the
  // decoded bytes.
  const Case cases[] = {
      {"/bytes/0", 0, false},
      {"/bytes/1", 1, false},
      {"/bytes/3000000", 3'000'000, false},
      {"/bytes/3000000?chunked=1", 3'000'000, true},
      {"/bytes/3000000?gzip=1", 3'000'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto got = fetch(client, get(sync_url(c.path)), c.slow_reader ? options.buffer_limit : 0);
    ASSERT_TRUE(got.head) << got.failure;
    EXPECT_EQ(got.failure, "");
    EXPECT_EQ(got.head->status, 200);
    // Compared inside EXPECT_TRUE so that a mismatch prints the length and not three megabytes of
    // bytes. The same is done for the other large bodies below.
    EXPECT_TRUE(got.body == pattern(c.size)) << got.body.size() << " bytes";
    EXPECT_LE(got.largest_chunk, options.chunk_size);
    // The reader never finds more than the limit and one network write waiting.
    EXPECT_LE(got.most_buffered, options.buffer_limit + 64 * 1024);
    // 3000000 / 65536 rounds down to 45, so at least 45 chunks must have arrived. A client that
    // gathered the body and handed it over in one piece would fail here.
    if (c.size > options.buffer_limit) EXPECT_GE(got.chunks, c.size / options.chunk_size);
  }
}

TEST(HttpClient, StalledServerFailsTheTransfer) {
  REQUIRE_SERVER();
  HttpClient::Options options;
  // One second without data must end the transfer. The server answers the head and then goes
  // silent, at once or after 5000 bytes, so the failure shows up in the body and not in place of
  // the head.
  options.stall_limit = std::chrono::seconds(1);
  HttpClient client(options);
  for (const std::string path : {"/stall", "/stall?after=5000"}) {
    SCOPED_TRACE(path);
    const auto got = fetch(client, get(sync_url(path)));
    ASSERT_TRUE(got.head) << got.failure;
    EXPECT_EQ(got.head->status, 200);
    // The bytes that came before the stall still reach the reader; the failure comes after them
    // and does not replace them.
    EXPECT_TRUE(got.body == pattern(path == "/stall" ? 0 : 5000));
    EXPECT_TRUE(got.failure.starts_with("HTTP request to " + sync_url(path) + " failed: ")) << got.failure;
  }
}

TEST(HttpClient, CancelEndsWaitingReadsAndLaterOnes) {
  REQUIRE_SERVER();
  HttpClient client({});
  auto started = start(client, get(sync_url("/stall")));
  ASSERT_TRUE(std::holds_alternative<HttpHead>(started.outcome));
  auto pending = std::make_shared<std::promise<BodyPiece>>();
  auto future = pending->get_future();
  // This read is left waiting on purpose: /stall sends no body, so nothing but the cancel can
  // answer it. The read_piece helper would block here and the cancel below would not be reached.
  started.transfer->read([pending](BodyPiece piece) { pending->set_value(std::move(piece)); });
  started.transfer->cancel();
  // The braces are evaluated from left to right: first the read that was waiting when the cancel
  // came, then a new one started afterwards. Both have to get an answer, or the test would hang.
  for (auto piece : {future.get(), read_piece(*started.transfer)}) {
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(piece));
    EXPECT_EQ(std::get<HttpFailure>(piece).message, "request cancelled");
  }
}

TEST(HttpClient, StoppedClientRefusesNewRequests) {
  REQUIRE_SERVER();
  HttpClient client({});
  auto running = start(client, get(sync_url("/stall")));
  client.stop();
  // The read starts after stop(), on a transfer that was still open. It must be answered with a
  // failure and not be left waiting for a client that no longer works.
  const auto piece = read_piece(*running.transfer);
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(piece));
  const auto later = fetch(client, get(sync_url("/bytes/1")));
  EXPECT_FALSE(later.head);
  EXPECT_EQ(later.failure, "the HTTP client has stopped");
}

// --- the cookie jar --------------------------------------------------------------------------------

TEST(HttpCookieJar, PersistentCookiesOutliveTheClientSessionCookiesDoNot) {
  REQUIRE_SERVER();
  TempDir dir;
  // The "state" folder does not exist yet, so the client has to create it along with the jar. A
  // fresh install starts from the same point.
  const fs::path jar = dir.path() / "state" / ".cookies";
  HttpClient::Options options;
  options.cookie_jar = jar.string();
  {
    HttpClient first(options);
    ASSERT_TRUE(fs::exists(jar));  // created at start
    // Exactly 0600: cookies can carry a login, so group and others get no access. The same check
    // after the client is gone covers the file as it was written last.
    EXPECT_EQ(fs::status(jar).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // maxAge gives this cookie an expiry, which makes it persistent. In the jar its line ends with
    // the name and the value, separated by tabs, hence the search for "\tkept\tk1" below.
    fetch(first, get(sync_url("/set-cookie?name=kept&value=k1&maxAge=3600")));
    // Written as soon as the answer set it, not only at exit.
    EXPECT_NE(read_text(jar).find("\tkept\tk1"), std::string::npos);
    // Without maxAge this is a session cookie. The client sends it back while it lives but must
    // not write it to the jar.
    fetch(first, get(sync_url("/set-cookie?name=session&value=s1")));
    const auto both = fetch(first, get(sync_url("/echo-cookie"))).body;
    // The order of two cookies in one header is not part of what is tested, so both orders pass.
    EXPECT_TRUE(both == "kept=k1; session=s1" || both == "session=s1; kept=k1") << both;
    // Another host under the domain gets none of them (host-only cookies).
    EXPECT_EQ(fetch(first, get(files_url("/echo-cookie"))).body, "");
  }
  EXPECT_EQ(fs::status(jar).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Checked after the block has ended, when the first client is destroyed and its last write is
  // done.
  EXPECT_EQ(read_text(jar).find("session"), std::string::npos);
  HttpClient second(options);
  EXPECT_EQ(second.cookie_count(), 1u);
  EXPECT_EQ(fetch(second, get(sync_url("/echo-cookie"))).body, "kept=k1");
}

TEST(HttpCookieJar, UnreadableJarGivesAnEmptyOne) {
  REQUIRE_SERVER();
  // A well-formed line of seven tab-separated fields: host, subdomain flag, path, secure flag,
  // expiry in Unix seconds (the year 2100), name and value. The broken cases below are variations
  // of it.
  const std::string valid = "sync." + kDomain1 + "\tFALSE\t/\tTRUE\t4102444800\tkept\tk1\n";
  // The binary case states its length of 12 because the text begins with a zero byte, at which a
  // plain literal would end. The last case has a good line before the broken one and shows that a
  // jar is taken whole or not at all.
  const std::pair<const char*, std::string> cases[] = {
      {"binary", std::string("\x00\x01\x02\xff garbage", 12)},
      {"text that is no jar", "hello world\n"},
      {"six fields", "sync.x\tFALSE\t/\tTRUE\t4102444800\tkept\n"},
      {"expiry not a number", "sync.x\tFALSE\t/\tTRUE\tsoon\tkept\tk1\n"},
      {"good line then a broken one", valid + "broken\n"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path jar = dir.path() / ".cookies";
    std::ofstream(jar, std::ios::binary) << content;
    HttpClient::Options options;
    options.cookie_jar = jar.string();
    HttpClient client(options);
    // Nothing is kept from a damaged jar, the good line included, and the client still works with
    // an empty one.
    EXPECT_EQ(client.cookie_count(), 0u);
    EXPECT_EQ(fetch(client, get(sync_url("/echo-cookie"))).body, "");
    client.stop();
    // Stopping writes the jar anew, so the damaged content is replaced by a proper file that the
    // next start can read.
    EXPECT_TRUE(read_text(jar).starts_with("# Netscape HTTP Cookie File\n"));
  }
  // The same good line alone is a jar.
  TempDir dir;
  const fs::path jar = dir.path() / ".cookies";
  // The counterpart to the cases above: the same line is accepted here, so there it was the broken
  // neighbour that cost it.
  std::ofstream(jar, std::ios::binary) << "# Netscape HTTP Cookie File\n\n" << valid;
  HttpClient::Options options;
  options.cookie_jar = jar.string();
  HttpClient client(options);
  EXPECT_EQ(fetch(client, get(sync_url("/echo-cookie"))).body, "kept=k1");
}

// --- the commands ------------------------------------------------------------------------------------

// A bridge with the HTTP set, whose cookie jar lies in a folder of its own.
struct HttpBridge : fakes::Bridge {
  // Members go after the destructor body, so shutdown_http_commands writes the jar while this
  // folder is still there. The Bridge base goes last, which keeps app valid for that call.
  TempDir dir;
  HttpBridge() {
    // Set before the HTTP commands are registered and before a request is made, so the jar does
    // not land under the fixed folders of test_folders().
    app.folders.app_local_data = (dir.path() / "state").string();
    register_http_commands(router);
  }
  ~HttpBridge() { shutdown_http_commands(app); }

  fakes::Answer call_with_body(const std::string& command, const json& args, std::string body) {
    fakes::PendingAnswer pending;
    // The body travels beside the JSON arguments, under the name "data". The test that uses this
    // removes `data` from the config first, so the body is given in one place.
    InvokeCall call{command, args, fakes::main_origin(), std::move(body), "data", {}};
    router.invoke(call, pending.responder());
    return pending.get();
  }
};

json config(const std::string& method, const std::string& url, json headers = json::array(), json data = nullptr) {
  return {{"method", method}, {"url", url}, {"headers", std::move(headers)}, {"data", std::move(data)}};
}

// The result of the whole chain of fetch, send and reads. If a read fails after the head has come,
// `head` and the part of `body` read so far stay filled next to `error`.
struct Exchange {
  std::string error;  // of whichever call failed
  ordered_json head;
  std::string body;
  std::size_t chunks = 0;
};

Exchange read_out(HttpBridge& bridge, const fakes::Answer& sent);

Exchange send_and_read(HttpBridge& bridge, const fakes::Answer& fetched) {
  Exchange out;
  if (!fetched.result.ok) {
    out.error = fetched.result.error;
    return out;
  }
  // The first call answers an id for a request that is not sent yet. fetch_send takes that id and
  // answers the head, whose own `rid` stands for the body.
  return read_out(bridge, bridge.call("plugin:http|fetch_send", {{"rid", fetched.result.value}}));
}

// The head a sending call answered, and the body read out after it.
Exchange read_out(HttpBridge& bridge, const fakes::Answer& sent) {
  Exchange out;
  if (!sent.result.ok) {
    out.error = sent.result.error;
    return out;
  }
  out.head = sent.result.value;
  // Each answer carries its bytes and one marker byte at the end. "abc" followed by 0 adds "abc"
  // and goes on; a lone 1 ends the body.
  for (;;) {
    const auto piece = bridge.call("plugin:http|fetch_read_body", {{"rid", out.head["rid"]}});
    if (!piece.result.ok) {
      out.error = piece.result.error;
      return out;
    }
    EXPECT_TRUE(piece.result.bytes && !piece.result.bytes->empty());
    // An EXPECT does not stop the function, so this return is needed: without it the lines below
    // would look at the last byte of an empty string or of no value.
    if (!piece.result.bytes || piece.result.bytes->empty()) return out;
    const std::string& bytes = *piece.result.bytes;
    if (bytes.back() == '\1') {
      EXPECT_EQ(bytes.size(), 1u);
      return out;
    }
    EXPECT_EQ(bytes.back(), '\0');
    // Drops the marker byte, which is not part of the body.
    out.body.append(bytes, 0, bytes.size() - 1);
    ++out.chunks;
  }
}

Exchange round_trip(HttpBridge& bridge, const json& client_config) {
  return send_and_read(bridge, bridge.call("plugin:http|fetch", {{"clientConfig", client_config}}));
}

std::string from_base64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  // Counts how many bits beyond a full byte are waiting, starting at -8. For "TWFu" it goes to -2,
  // then 4 (a byte is taken, leaving -4), 2 (another, leaving -6) and 0 (the third, leaving -8).
  int bits = -8;
  for (char ch : text) {
    const auto at = alphabet.find(ch);
    // The padding sign is not in the alphabet, so decoding ends there, and bits left over from an
    // incomplete byte are dropped.
    if (at == std::string::npos) break;
    value = (value << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((value >> bits) & 0xff));
      bits -= 8;
    }
  }
  return out;
}

// Works on the head as the page gets it, a list of name and value pairs. Names are compared
// exactly, so callers pass them in lower case. A missing header and an empty one both give "".
std::string header(const ordered_json& head, const std::string& name) {
  for (const auto& pair : head["headers"])
    if (pair[0] == name) return pair[1].get<std::string>();
  return "";
}

TEST(HttpCommands, AnswersHeadAndBody) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  // The table is shared by the whole process, so the test compares with the count at its start and
  // not with zero.
  const auto entries = ResourceTable::global().size();
  struct Case {
    std::string url;
    long status;
    std::string status_text;
    std::string final_url;
    std::string body;
    std::string encoding;  // the content-encoding the server used
  };
  const std::string text = compressible_text();
  // In the last case the inner address is percent-encoded so that its `&` stays with the inner
  // redirect. The request then goes through a 308 and a 303 before it ends at /bytes/5, and the
  // head must name that last address.
  const Case cases[] = {
      {sync_url("/bytes/300000"), 200, "OK", sync_url("/bytes/300000"), pattern(300000), ""},
      {sync_url("/status/404"), 404, "Not Found", sync_url("/status/404"), "status 404", ""},
      // a status without a known phrase keeps the server's
      {sync_url("/status/599"), 599, "unknown", sync_url("/status/599"), "status 599", ""},
      {sync_url("/trailers"), 200, "OK", sync_url("/trailers"), "abc", ""},
      {sync_url("/gzip"), 200, "OK", sync_url("/gzip"), text, "gzip"},
      {sync_url("/deflate"), 200, "OK", sync_url("/deflate"), text, "deflate"},
      {sync_url("/br"), 200, "OK", sync_url("/br"), text, "br"},
      // redirects: absolute to another host in scope, relative, 301/303/307/308
      {sync_url("/redirect?to=" + files_url("/bytes/10")), 200, "OK", files_url("/bytes/10"), pattern(10), ""},
      {sync_url("/redirect?code=301&to=/status/404"), 404, "Not Found", sync_url("/status/404"), "status 404", ""},
      {sync_url("/redirect?code=308&to=/redirect%3Fcode%3D303%26to%3D%2Fbytes%2F5"), 200, "OK", sync_url("/bytes/5"),
       pattern(5), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto got = round_trip(bridge, config("GET", c.url));
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.head["status"], c.status);
    EXPECT_EQ(got.head["statusText"], c.status_text);
    EXPECT_EQ(got.head["url"], c.final_url);
    EXPECT_TRUE(got.body == c.body) << got.body.substr(0, 100);
    // The header still names the encoding the server used although the body above was compared in
    // decoded form. A caller must not decode a second time.
    EXPECT_EQ(header(got.head, "content-encoding"), c.encoding);
  }
  // Each answered request and its read-out body leave nothing behind in the table.
  EXPECT_EQ(ResourceTable::global().size(), entries);
}

TEST(HttpCommands, FetchWithSendAnswersTheHeadAtOnce) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  const auto entries = ResourceTable::global().size();
  // The first hop is in scope and its target is not. As `send` makes fetch follow redirects
  // itself, the refusal has to come from fetch and not from a later fetch_send.
  const std::string away = sync_url("/redirect?to=https://example.com/");
  struct Case {
    std::string url;
    long status;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {sync_url("/bytes/70000"), 200, pattern(70000), ""},
      {sync_url("/status/404"), 404, "status 404", ""},
      {away, 0, "", "url not allowed on the configured scope: https://example.com/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto got = read_out(bridge, bridge.call("plugin:http|fetch", {{"clientConfig", config("GET", c.url)}, {"send", true}}));
    EXPECT_EQ(got.error, c.error);
    // A failed call has no head, so there is nothing more to compare.
    if (!c.error.empty()) continue;
    EXPECT_EQ(got.head["status"], c.status);
    EXPECT_EQ(got.head["url"], c.url);
    EXPECT_TRUE(got.body == c.body) << got.body.substr(0, 100);
  }
  EXPECT_EQ(ResourceTable::global().size(), entries);
}

TEST(HttpCommands, MethodsBodiesAndHeadersReachTheServer) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  // The same six bytes as a JSON list here and as a raw string below. Zero, 128 and 255 would be
  // damaged by handling the body as a C string or as UTF-8 text.
  const json bytes = json::array({0, 1, 2, 127, 128, 255});
  const std::string raw("\x00\x01\x02\x7f\x80\xff", 6);
  struct Case {
    std::string name;
    json config;
    std::optional<std::string> raw_body;
    std::string method;  // as the server saw it
    std::string body;
    std::string content_type;
  };
  const json form = json::array({json::array({"Content-Type", "application/x-www-form-urlencoded"}),
                                 json::array({"sessionid", "s-42"})});
  const Case cases[] = {
      {"POST with a list of bytes", config("POST", sync_url("/echo"), form, bytes), std::nullopt, "POST", raw,
       "application/x-www-form-urlencoded"},
      {"POST with the raw body", config("POST", sync_url("/echo"), form, nullptr), raw, "POST", raw,
       "application/x-www-form-urlencoded"},
      {"PUT without a type", config("PUT", sync_url("/echo"), json::array(), bytes), std::nullopt, "PUT", raw, ""},
      {"GET", config("GET", sync_url("/echo")), std::nullopt, "GET", "", ""},
      {"POST answered by 303 turns into GET",
       config("POST", sync_url("/redirect?code=303&to=/echo"), form, bytes), std::nullopt, "GET", "", ""},
      {"POST answered by 307 stays POST", config("POST", sync_url("/redirect?code=307&to=/echo"), form, bytes),
       std::nullopt, "POST", raw, "application/x-www-form-urlencoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = {{"clientConfig", c.config}};
    // The raw body takes the place of `data`, so the field is removed and not sent as null.
    if (c.raw_body) args["clientConfig"].erase("data");
    const auto fetched = c.raw_body ? bridge.call_with_body("plugin:http|fetch", args, *c.raw_body)
                                    : bridge.call("plugin:http|fetch", args);
    const auto got = send_and_read(bridge, fetched);
    ASSERT_EQ(got.error, "");
    const auto echo = json::parse(got.body);
    EXPECT_EQ(echo["method"], c.method);
    // Looking up an absent name with [] gives "", so an empty string below means that the header
    // was not sent. For "expect" count() is used, which tells an absent header from an empty one.
    std::map<std::string, std::string> seen;
    for (const auto& pair : echo["headers"]) seen[pair[0]] = pair[1];
    // After a 303 the POST becomes a GET without a body, and its content type must go with the
    // body. After a 307 the method, the type and the six bytes are all kept.
    EXPECT_EQ(seen["content-type"], c.content_type);
    EXPECT_EQ(seen.count("expect"), 0u);
    // A GET without a body carries no length at all; the requests with a body must show 6.
    EXPECT_EQ(seen["content-length"], c.body.empty() && c.method == "GET" ? "" : std::to_string(c.body.size()));
    // Runs for the redirected cases too, so a header set by the caller has to survive the hop to
    // the same host.
    if (c.config["headers"] == form) EXPECT_EQ(seen["sessionid"], "s-42");
    EXPECT_EQ(seen["user-agent"], "TamorLink/1.1.2");
    EXPECT_NE(seen["accept-encoding"], "");
    const std::string decoded = from_base64(echo["body"].get<std::string>());
    EXPECT_TRUE(decoded == c.body) << decoded.size();
  }
}

TEST(HttpCommands, RedirectsLeaveTheScopeOnlyAsFailures) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  const std::string prefix = "url not allowed on the configured scope: ";
  struct Case {
    std::string url;
    std::optional<std::uint64_t> max_redirections;
    std::string error;                    // empty: answered
    std::vector<std::string> server_saw;  // paths, in order
  };
  // The running server itself, reached by its address. It would answer and record the request, so
  // a client that followed the redirect would add /bytes/1 to the paths the server saw.
  const std::string to_ip = "https://127.0.0.1:" + std::to_string(TestServer::get().port()) + "/bytes/1";
  // The host is in scope but the scheme is not https, so a redirect must not lead down to plain
  // HTTP.
  const std::string to_http = "http://sync." + kDomain1 + ":" + std::to_string(TestServer::get().port()) + "/bytes/1";
  // With a limit of 2 the loop is followed from 0 to 1 and from 1 to 2. The third redirect is
  // refused, so the server sees three requests and the error names the address that sent the last
  // one.
  const Case cases[] = {
      {sync_url("/redirect?to=https://example.com/"), std::nullopt, prefix + "https://example.com/",
       {"/redirect?to=https://example.com/"}},
      {sync_url("/redirect?to=" + to_ip), std::nullopt, prefix + to_ip, {"/redirect?to=" + to_ip}},
      {sync_url("/redirect?to=" + to_http), std::nullopt, prefix + to_http, {"/redirect?to=" + to_http}},
      {sync_url("/redirect-loop/0"), 2, "too many redirects (more than 2) from " + sync_url("/redirect-loop/2"),
       {"/redirect-loop/0", "/redirect-loop/1", "/redirect-loop/2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    reset_server();
    json cfg = config("GET", c.url);
    // When no limit is given the field is left out altogether, so those cases run with the
    // command's own default.
    if (c.max_redirections) cfg["maxRedirections"] = *c.max_redirections;
    const auto got = round_trip(bridge, cfg);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(seen_paths(), c.server_saw);
  }
  // Without redirections allowed, the redirect itself is the answer.
  json cfg = config("GET", sync_url("/redirect?to=https://example.com/"));
  // Zero turns following off instead of making a redirect an error. The target is outside the
  // scope, yet the call succeeds, because nothing is requested from it.
  cfg["maxRedirections"] = 0;
  const auto got = round_trip(bridge, cfg);
  ASSERT_EQ(got.error, "");
  EXPECT_EQ(got.head["status"], 302);
  EXPECT_EQ(header(got.head, "location"), "https://example.com/");
}

// A free loopback port, for a server that cannot be told to pick one itself.
int free_port() {
  // The port in the address is zero, so bind lets the system choose one and getsockname writes the
  // choice back. It comes in network byte order, hence the ntohs.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(HttpCommands, AServerOutsideTheSystemStoreIsRefused) {
  REQUIRE_SERVER();
  TempDir dir;
  const std::string key = (dir.path() / "key.pem").string();
  const std::string cert = (dir.path() / "cert.pem").string();
  // Valid for the right name, but signed by nobody the system trusts.
  ASSERT_EQ(run_capturing("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=sync." + kDomain1 +
                          " -addext subjectAltName=DNS:sync." + kDomain1 + " -keyout " + key + " -out " + cert),
            "");
  const int port = free_port();
  // The child serves TLS with the self-made certificate and sends its own output to /dev/null. As
  // in TestServer, _exit keeps a failed exec from running the parent's exit code.
  const pid_t server = ::fork();
  if (server == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", std::to_string(port).c_str(), "-cert",
             cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string url = "https://sync." + kDomain1 + ":" + std::to_string(port) + "/";
  HttpBridge bridge;
  Exchange got;
  // Until the server listens, the connection is refused instead.
  for (int i = 0; i < 100; ++i) {
    // Up to 100 tries 50 ms apart, about five seconds. Both wordings of a refused connection mean
    // "not listening yet"; a different result, the expected certificate error included, ends the
    // loop.
    got = round_trip(bridge, config("GET", url));
    if (got.error.find("refused") == std::string::npos && got.error.find("Couldn't connect") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  // The prefix shows that it was the request that failed, and the word "certificate" shows why.
  // Without the second check another network error would pass as a refusal.
  EXPECT_TRUE(got.error.starts_with("HTTP request to " + url + " failed: ")) << got.error;
  EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
  // The test authority's server is still trusted by the same client.
  EXPECT_EQ(round_trip(bridge, config("GET", sync_url("/bytes/10"))).error, "");
}

TEST(HttpCommands, RefusedBeforeAnyTraffic) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  const auto entries = ResourceTable::global().size();
  // The record is emptied here and compared with an empty list at the end, which proves that the
  // refusals happen before a request goes out.
  reset_server();
  const std::string port = std::to_string(TestServer::get().port());
  const std::string prefix = "url not allowed on the configured scope: ";
  const std::string cmd = "invalid args `clientConfig` for command `plugin:http|fetch`: ";
  struct Case {
    json config;
    std::string error;
  };
  // The URL is one the scope admits, so the refusal can come from the `danger` field alone.
  // Setting one of its two switches is enough.
  json danger = config("GET", sync_url("/bytes/1"));
  danger["danger"] = {{"acceptInvalidCerts", true}, {"acceptInvalidHostnames", false}};
  // The first six differ from an admitted URL in one respect each, such as an address for a name,
  // the bare domain without a host in front, or the domain followed by another one. The later ones
  // are malformed arguments, among them a byte of 256 and line breaks that would smuggle a header
  // into the request.
  const Case cases[] = {
      {config("GET", "https://example.com/"), prefix + "https://example.com/"},
      {config("GET", "https://127.0.0.1:" + port + "/bytes/1"), prefix + "https://127.0.0.1:" + port + "/bytes/1"},
      {config("GET", "https://localhost:" + port + "/bytes/1"), prefix + "https://localhost:" + port + "/bytes/1"},
      {config("GET", "http://sync." + kDomain1 + ":" + port + "/"), prefix + "http://sync." + kDomain1 + ":" + port + "/"},
      {config("GET", "https://" + kDomain1 + ":" + port + "/"), prefix + "https://" + kDomain1 + ":" + port + "/"},
      {config("GET", "https://sync." + kDomain1 + ".example.com/"), prefix + "https://sync." + kDomain1 + ".example.com/"},
      {danger, "certificate checks cannot be turned off"},
      {{{"method", "GET"}}, cmd + "missing field `url`"},
      {{{"url", sync_url("/bytes/1")}}, cmd + "missing field `method`"},
      {"GET", cmd + "invalid type: expected struct ClientConfig"},
      {config("GET", sync_url("/x"), json::array({json::array({"X-A"})})),
       cmd + "invalid type for field `headers`, expected a sequence of name-value pairs"},
      {config("POST", sync_url("/x"), json::array(), json::array({1, 256})),
       cmd + "invalid value for field `data`, expected a byte (0 to 255)"},
      {config("POST", sync_url("/x"), json::array(), "text"), cmd + "invalid type for field `data`, expected a sequence of bytes"},
      {config("GET", sync_url("/x"), json::array({json::array({"X-A", "a\r\nHost: evil"})})),
       "invalid HTTP header value for X-A"},
      {config("GET", sync_url("/x"), json::array({json::array({"X A", "a"})})), "invalid HTTP header name: X A"},
      {config("GET /x HTTP/1.1\r\n", sync_url("/x")), "invalid HTTP method: GET /x HTTP/1.1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config.dump());
    const auto answer = bridge.call("plugin:http|fetch", {{"clientConfig", c.config}});
    EXPECT_FALSE(answer.result.ok);
    EXPECT_EQ(answer.result.error, c.error);
  }
  // With no config at all the error is about the missing key and not about one of its fields.
  EXPECT_EQ(bridge.call("plugin:http|fetch", json::object()).result.error,
            "invalid args `clientConfig` for command `plugin:http|fetch`: command plugin:http|fetch missing required "
            "key clientConfig");
  EXPECT_EQ(server_requests(), json::array());
  // A refused fetch must not leave a request behind in the table.
  EXPECT_EQ(ResourceTable::global().size(), entries);
}

TEST(HttpCommands, CancelsAndCloses) {
  REQUIRE_SERVER();
  HttpBridge bridge;
  const auto entries = ResourceTable::global().size();
  auto fetch_rid = [&](const std::string& path) {
    const auto answer = bridge.call("plugin:http|fetch", {{"clientConfig", config("GET", sync_url(path))}});
    EXPECT_TRUE(answer.result.ok) << answer.result.error;
    return answer.result.value;
  };
  auto send = [&](const ordered_json& rid) { return bridge.call("plugin:http|fetch_send", {{"rid", rid}}); };
  auto read_body = [&](const ordered_json& rid) { return bridge.call("plugin:http|fetch_read_body", {{"rid", rid}}); };

  // A request abandoned before it is sent is gone.
  reset_server();
  // fetch alone creates the request without sending it. After the cancel its id is unknown, so the
  // send fails like one with an invented id, and the server has seen nothing.
  auto rid = fetch_rid("/bytes/1");
  EXPECT_TRUE(bridge.call("plugin:http|fetch_cancel", {{"rid", rid}}).result.ok);
  EXPECT_EQ(send(rid).result.error, ResourceTable::invalid_text(rid.get<std::uint64_t>()));
  EXPECT_EQ(seen_paths(), std::vector<std::string>{});

  // A body abandoned while a read waits for it: the read and later calls say so.
  struct Case {
    const char* how;
    const char* command;
  };
  // The HTTP command and the general close of a resource have to act alike, since a page may let
  // go of a body either way.
  for (const Case c : {Case{"cancel", "plugin:http|fetch_cancel_body"}, Case{"close", "plugin:resources|close"}}) {
    SCOPED_TRACE(c.how);
    const auto head = send(fetch_rid("/stall"));
    ASSERT_TRUE(head.result.ok) << head.result.error;
    const auto body = head.result.value["rid"];
    fakes::PendingAnswer waiting;
    // Goes to the router directly, because Bridge::call would wait for an answer that cannot come
    // before the cancel below.
    bridge.router.invoke({"plugin:http|fetch_read_body", {{"rid", body}}, fakes::main_origin()}, waiting.responder());
    EXPECT_TRUE(bridge.call(c.command, {{"rid", body}}).result.ok);
    EXPECT_EQ(waiting.get().result.error, "request cancelled");
    // Abandoning removes the id at once, so a later read gets the text for an unknown id and not
    // "request cancelled".
    EXPECT_EQ(read_body(body).result.error, ResourceTable::invalid_text(body.get<std::uint64_t>()));
    // Abandoning again is no fault.
    EXPECT_TRUE(bridge.call("plugin:http|fetch_cancel_body", {{"rid", body}}).result.ok);
  }

  // A request cancelled while it waits for its answer fails its send.
  rid = fetch_rid("/stall");
  fakes::PendingAnswer sending;
  bridge.router.invoke({"plugin:http|fetch_send", {{"rid", rid}}, fakes::main_origin()}, sending.responder());
  // Sent or not yet, the cancel ends it; the head of /stall may have come first.
  EXPECT_TRUE(bridge.call("plugin:http|fetch_cancel", {{"rid", rid}}).result.ok);
  // Two outcomes are right here. If the head won the race, the body is now open under an id of its
  // own and must be cancelled too, or the count at the end would be one too high.
  const auto outcome = sending.get();
  if (outcome.result.ok) {
    const auto body = outcome.result.value["rid"];
    EXPECT_TRUE(bridge.call("plugin:http|fetch_cancel_body", {{"rid", body}}).result.ok);
  } else {
    EXPECT_EQ(outcome.result.error, "request cancelled");
  }

  // Ids of another kind are not touched.
  const auto request = fetch_rid("/bytes/1");
  EXPECT_EQ(read_body(request).result.error, ResourceTable::invalid_text(request.get<std::uint64_t>()));
  // An id that is gone is accepted by fetch_cancel_body, as shown above, but an id that belongs to
  // a request is an error and the request stays as it was.
  EXPECT_EQ(bridge.call("plugin:http|fetch_cancel_body", {{"rid", request}}).result.error,
            ResourceTable::invalid_text(request.get<std::uint64_t>()));
  // Proof that the two wrong calls did not harm the request: it can still be sent.
  const auto second = send(request);
  ASSERT_TRUE(second.result.ok);
  // The same the other way round: the id of a body is no request to fetch_cancel, and the body
  // stays open until the next line drops it.
  EXPECT_EQ(bridge.call("plugin:http|fetch_cancel", {{"rid", second.result.value["rid"]}}).result.error,
            ResourceTable::invalid_text(second.result.value["rid"].get<std::uint64_t>()));
  EXPECT_TRUE(bridge.call("plugin:http|fetch_cancel_body", {{"rid", second.result.value["rid"]}}).result.ok);
  EXPECT_EQ(ResourceTable::global().size(), entries);
}

TEST(HttpCommands, OneJarForAllRequestsWrittenAtShutdown) {
  REQUIRE_SERVER();
  // A folder outside the bridges' own, since those are removed with each bridge and this jar has
  // to pass from one to the next. The process id keeps test programs that run at the same time
  // apart.
  const fs::path jar_dir = fs::temp_directory_path() / ("tl-http-jar-" + std::to_string(::getpid()));
  fs::remove_all(jar_dir);
  {
    HttpBridge bridge;
    // Changed before the first request, in time for the client to use this jar.
    bridge.app.folders.app_local_data = jar_dir.string();
    EXPECT_EQ(round_trip(bridge, config("GET", sync_url("/set-cookie?name=a&value=1&maxAge=600"))).error, "");
    EXPECT_EQ(round_trip(bridge, config("GET", sync_url("/echo-cookie"))).body, "a=1");
    // The jar was already written when the cookie came. Deleting it makes sure that the file found
    // below was written by the shutdown.
    fs::remove(jar_dir / ".cookies");
    // The destructor of the bridge calls this again a moment later, so a second shutdown has to do
    // no harm.
    shutdown_http_commands(bridge.app);
    EXPECT_NE(read_text(jar_dir / ".cookies").find("\ta\t1"), std::string::npos);
  }
  {
    HttpBridge bridge;
    bridge.app.folders.app_local_data = jar_dir.string();
    EXPECT_EQ(round_trip(bridge, config("GET", sync_url("/echo-cookie"))).body, "a=1");
  }
  fs::remove_all(jar_dir);
}

// --- the body into a file ---------------------------------------------------------------------------

// The HTTP set over real folders: appdata/data/f ("kept"), appdata/databases, appdata/data/out (a
// link to a folder outside), the configured scopes resolved against them.
struct FileBridge : HttpBridge {
  fs::path app_data;
  fs::path outside;
  FileBridge() {
    // Taken in canonical form, so links on the way to the system's temp folder are resolved and
    // data/out is the one link the tests place.
    app_data = fs::canonical(dir.path()) / "appdata";
    outside = fs::canonical(dir.path()) / "outside";
    fs::create_directories(app_data / "data");
    fs::create_directories(app_data / "databases");
    fs::create_directories(outside);
    std::ofstream(app_data / "data/f") << "kept";
    fs::create_directory_symlink(outside, app_data / "data/out");
    AppFolders folders = fakes::test_folders();
    folders.app_data = app_data.string();
    folders.app_local_data = (dir.path() / "state").string();
    folders.temp = (dir.path() / "tmp").string();
    // The context is replaced as a whole, so the scopes are resolved against the real folders. The
    // state folder is set again above because the old value goes with the old context.
    app = fakes::test_app_context(folders);
  }

  // A sent request's body id.
  ordered_json body_of(const std::string& path) {
    // Stops after the head, so the body is still unread and the caller decides where it goes.
    // These are EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
    const auto fetched = call("plugin:http|fetch", {{"clientConfig", config("GET", sync_url(path))}});
    EXPECT_TRUE(fetched.result.ok) << fetched.result.error;
    const auto sent = call("plugin:http|fetch_send", {{"rid", fetched.result.value}});
    EXPECT_TRUE(sent.result.ok) << sent.result.error;
    return sent.result.value["rid"];
  }
  fakes::Answer to_file(const ordered_json& rid, const std::string& path, json extra = json::object(),
                        CallOrigin origin = fakes::main_origin()) {
    // Relative paths count from baseDir 14, which by the error texts expected below is the app
    // data folder: "../escape" ends up right beside it.
    json args = {{"rid", rid}, {"path", path}, {"options", {{"baseDir", 14}}}};
    // Merges at the top level only. Keys such as renameTo are added, while an `options` in extra
    // would replace the one above completely.
    args.update(extra);
    return call("plugin:http|fetch_read_body_to_file", args, std::move(origin));
  }
  // Every entry below appdata/data and outside, links not followed.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const fs::path& top : {app_data / "data", outside})
      for (const auto& e : fs::recursive_directory_iterator(top)) out.push_back(fs::relative(e.path(), dir.path()).string());
    // Directory order is not defined, so the list is sorted to make two snapshots comparable with
    // ==.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(HttpBodyToFile, WritesTheWholeBodyOrNoFile) {
  REQUIRE_SERVER();
  const std::string text = compressible_text();
  struct Case {
    std::string path;
    std::optional<std::string> stored;  // nullopt: the call fails and leaves no file
    std::string error_start;
  };
  // The last case announces 100000 bytes and delivers 70000. The missing end must be noticed and
  // the part already written must not stay behind.
  const Case cases[] = {
      {"/bytes/3000000", pattern(3000000), ""},
      {"/bytes/3000000?chunked=1", pattern(3000000), ""},
      {"/bytes/0", "", ""},
      {"/gzip", text, ""},  // the decoded body, as the page would read it
      {"/short/70000?claim=100000", std::nullopt, "HTTP request to " + sync_url("/short/70000?claim=100000") + " failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileBridge bridge;
    const auto entries = ResourceTable::global().size();
    const auto before = bridge.entries();
    const auto answer = bridge.to_file(bridge.body_of(c.path), "data/doc.download");
    if (c.stored) {
      ASSERT_TRUE(answer.result.ok) << answer.result.error;
      // The number is what was written, not what came over the network: 18890 for the gzip case,
      // the length of the decoded text.
      EXPECT_EQ(answer.result.value, c.stored->size());
      EXPECT_TRUE(read_text(bridge.app_data / "data/doc.download") == *c.stored);
      // Others must not be able to write to the file. For a file that is missing this fails as
      // well, which the empty body of /bytes/0 needs, as the comparison above cannot tell the two
      // apart.
      EXPECT_EQ(fs::status(bridge.app_data / "data/doc.download").permissions() & fs::perms::others_write, fs::perms::none);
    } else {
      EXPECT_FALSE(answer.result.ok);
      EXPECT_TRUE(answer.result.error.starts_with(c.error_start)) << answer.result.error;
      EXPECT_EQ(bridge.entries(), before);
    }
    // Over, either way: the body's id is gone.
    EXPECT_EQ(ResourceTable::global().size(), entries);
    EXPECT_EQ(read_text(bridge.app_data / "data/f"), "kept");
  }
}

TEST(HttpBodyToFile, ABodyBrokenOffMidwayLeavesNoFile) {
  REQUIRE_SERVER();
  for (const char* how : {"plugin:http|fetch_cancel_body", "plugin:resources|close"}) {
    SCOPED_TRACE(how);
    FileBridge bridge;
    const auto before = bridge.entries();
    // 300000 bytes come and then nothing, so the command has created and partly filled the file
    // and now waits for more.
    const auto rid = bridge.body_of("/stall?after=300000");
    fakes::PendingAnswer pending;
    bridge.router.invoke({"plugin:http|fetch_read_body_to_file",
                          {{"rid", rid}, {"path", "data/doc.download"}, {"options", {{"baseDir", 14}}}},
                          fakes::main_origin()},
                         pending.responder());
    // The file exists while the body streams into it.
    for (int i = 0; i < 500 && !fs::exists(bridge.app_data / "data/doc.download"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Without this a cancel that came before the file was opened would pass the test too, and the
    // clean-up would not be exercised.
    EXPECT_TRUE(fs::exists(bridge.app_data / "data/doc.download"));
    EXPECT_TRUE(bridge.call(how, {{"rid", rid}}).result.ok);
    EXPECT_EQ(pending.get().result.error, "request cancelled");
    // Looked at right after the answer, so the file must be removed before the command answers.
    EXPECT_EQ(bridge.entries(), before);
  }
}

// The server sends one byte more than the caller expects and then holds the connection open:
// only a check as the bytes arrive ends the call, and the file goes with it.
TEST(HttpBodyToFile, ABodyLongerThanExpectedFailsAtTheFirstByteTooMany) {
  REQUIRE_SERVER();
  const std::string too_long = "the body is longer than its 300000 bytes";
  // The same limit is tested for both commands, as they report it differently: reading into a file
  // fails, whereas a fetch that already has a head succeeds and carries the text in bodyError.
  for (const bool sent_with_the_request : {false, true}) {
    SCOPED_TRACE(sent_with_the_request ? "fetch into a file" : "body to file");
    FileBridge bridge;
    const auto before = bridge.entries();
    const auto entries = ResourceTable::global().size();
    if (sent_with_the_request) {
      const json into = {{"path", "data/doc.download"}, {"options", {{"baseDir", 14}}}, {"expectedBytes", 300000},
                         {"renameTo", "data/doc"}, {"onReceived", 81}};
      const auto answer = bridge.call(
          "plugin:http|fetch",
          {{"clientConfig", config("GET", sync_url("/stall?after=300001"))}, {"send", true}, {"intoFile", into}});
      ASSERT_TRUE(answer.result.ok) << answer.result.error;
      EXPECT_EQ(answer.result.value["bodyError"], too_long);
    } else {
      const auto answer = bridge.to_file(bridge.body_of("/stall?after=300001"), "data/doc.download",
                                         {{"expectedBytes", 300000}, {"onReceived", 81}});
      EXPECT_EQ(answer.result.error, too_long);
    }
    EXPECT_EQ(bridge.entries(), before);
    EXPECT_EQ(ResourceTable::global().size(), entries);
    // Callbacks to the page are posted jobs. Unless they are run first, the check for no scripts
    // would pass without proving a thing.
    bridge.platform.run_posted();
    EXPECT_TRUE(bridge.platform.main().scripts.empty());  // never heard as received
  }
}

TEST(HttpBodyToFile, ProgressReachesThePageAtABoundedRate) {
  REQUIRE_SERVER();
  FileBridge bridge;
  // The pace stretches the body to roughly 23 times 20 ms, or 460 ms, long enough for several
  // reports.
  const std::size_t total = 1'500'000;  // 23 pieces of 64 KiB, 20 ms apart
  const auto rid = bridge.body_of("/bytes/" + std::to_string(total) + "?paceMs=20");
  const auto started = std::chrono::steady_clock::now();
  const auto answer = bridge.to_file(rid, "data/doc.download", {{"onProgress", 4242}});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(answer.result.ok) << answer.result.error;
  EXPECT_EQ(answer.result.value, total);
  bridge.platform.run_posted();
  const auto& scripts = bridge.platform.main().scripts;
  ASSERT_FALSE(scripts.empty());
  // One report at the start and one for each full 100 ms: a transfer of 460 ms may cause up to 5.
  // Without the limit there could be one for each of the 23 pieces.
  EXPECT_LE(scripts.size(), 1 + static_cast<std::size_t>(elapsed / std::chrono::milliseconds(100)));
  std::uint64_t last = 0;
  for (const auto& script : scripts) {
    const std::string prefix = "window.__HOST_INTERNALS__.__runCallback(4242, \"";
    ASSERT_TRUE(script.starts_with(prefix)) << script;
    // The argument is a quoted number, and stoull stops at the closing quote.
    const auto bytes = std::stoull(script.substr(prefix.size()));
    // The reports have to grow strictly, so the same count is not sent twice and none arrives out
    // of order.
    EXPECT_GT(bytes, last);
    EXPECT_LE(bytes, total);
    last = bytes;
  }
}

TEST(HttpBodyToFile, RefusedPathsAndOpenFailuresLeaveTheBodyUnread) {
  REQUIRE_SERVER();
  FileBridge bridge;
  const std::string A = bridge.app_data.string();
  const auto rid = bridge.body_of("/bytes/100000");
  struct Case {
    std::string path;
    std::string error;
  };
  // data/out/doc looks as if it lay inside the admitted folder but leads through the link to the
  // outside, so links must be resolved before the scope is checked. data/f is admitted, but it
  // exists, and an existing file is not opened for writing.
  const Case cases[] = {
      {"../escape", "forbidden path: " + bridge.dir.path().string() + "/escape"},
      {"data/../../escape", "forbidden path: " + bridge.dir.path().string() + "/escape"},
      {"databases/doc", "forbidden path: " + A + "/databases/doc"},
      {"settings.json", "forbidden path: " + A + "/settings.json"},
      {"data/out/doc", "forbidden path: " + A + "/data/out/doc"},
      {bridge.outside.string() + "/doc", "forbidden path: " + bridge.outside.string() + "/doc"},
      {"data/f", "failed to open file at path: " + A + "/data/f with error: File exists"},
      {"data/missing/doc", "failed to open file at path: " + A + "/data/missing/doc with error: No such file or directory"},
  };
  const auto before = bridge.entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The same body id serves for all the cases, so a refusal that used it up would change the
    // error of the next one.
    EXPECT_EQ(bridge.to_file(rid, c.path).result.error, c.error);
  }
  EXPECT_EQ(bridge.entries(), before);
  EXPECT_EQ(read_text(bridge.app_data / "data/f"), "kept");
  // The path is admitted here, so what is reported is the unknown id.
  EXPECT_EQ(bridge.to_file(999999, "data/doc").result.error, ResourceTable::invalid_text(999999));
  // The body waited: it goes whole into an admitted path now.
  const auto answer = bridge.to_file(rid, A + "/data/doc");
  ASSERT_TRUE(answer.result.ok) << answer.result.error;
  EXPECT_TRUE(read_text(bridge.app_data / "data/doc") == pattern(100000));
}

TEST(HttpBodyToFile, CompleteFilesAreCheckedAndRenamedIntoPlace) {
  REQUIRE_SERVER();
  struct Case {
    std::string name;
    json extra;
    std::string target;                 // where the body must end up; empty: nowhere
    std::optional<std::string> before;  // what the target held before
    std::string error;                  // empty: the call succeeds
  };
  const std::string body = pattern(100000);
  // The body has 100000 bytes, so the expected lengths stand for equal, one too many and one too
  // few. The file is written under its temporary name and gets its final one once it is complete;
  // that step may replace an existing file, which opening may not.
  const Case cases[] = {
      {"length as promised, renamed",
       {{"expectedBytes", 100000}, {"renameTo", "data/doc"}, {"onReceived", 77}},
       "data/doc",
       std::nullopt,
       ""},
      {"replaces an older file", {{"renameTo", "data/f"}}, "data/f", "kept", ""},
      {"length checked without a rename", {{"expectedBytes", 100000}}, "data/doc.download", std::nullopt, ""},
      {"shorter than promised", {{"expectedBytes", 100001}, {"renameTo", "data/doc"}, {"onReceived", 77}}, "",
       std::nullopt, "the body ended after 100000 of 100001 bytes"},
      {"longer than promised", {{"expectedBytes", 99999}}, "", std::nullopt, "the body is longer than its 99999 bytes"},
      {"no folder for the final name", {{"renameTo", "data/missing/doc"}}, "", std::nullopt,
       "failed to rename old path: {A}/data/doc.download to new path: {A}/data/missing/doc with error: No such file or "
       "directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileBridge bridge;
    const std::string A = bridge.app_data.string();
    const auto entries = ResourceTable::global().size();
    const auto answer = bridge.to_file(bridge.body_of("/bytes/100000"), "data/doc.download", c.extra);
    if (c.error.empty()) {
      ASSERT_TRUE(answer.result.ok) << answer.result.error;
      EXPECT_EQ(answer.result.value, body.size());
      EXPECT_TRUE(read_text(bridge.app_data / c.target) == body);
    } else {
      std::string error = c.error;
      // The folder differs for each bridge and is not known when the table is built, so its place
      // is held by {A}. Searching from the start again ends because the inserted path contains no
      // {A}.
      for (auto at = error.find("{A}"); at != std::string::npos; at = error.find("{A}")) error.replace(at, 3, A);
      EXPECT_EQ(answer.result.error, error);
      EXPECT_EQ(read_text(bridge.app_data / "data/f"), "kept");
      EXPECT_FALSE(fs::exists(bridge.app_data / "data/doc"));
    }
    // The temporary name must be gone after a rename as well as after a failure. It stays in the
    // one case that asks for no rename.
    if (c.target != "data/doc.download") EXPECT_FALSE(fs::exists(bridge.app_data / "data/doc.download"));
    EXPECT_EQ(ResourceTable::global().size(), entries);
    // The page hears of a whole body once, and of a short one never.
    bridge.platform.run_posted();
    const std::string received = "window.__HOST_INTERNALS__.__runCallback(77, \"100000\"";
    const auto& scripts = bridge.platform.main().scripts;
    const auto heard = std::count_if(scripts.begin(), scripts.end(), [&](const std::string& s) { return s.starts_with(received); });
    // Success alone is not enough, the caller must also have asked for the callback. A body that
    // is too short was asked for one too and must not get it.
    EXPECT_EQ(heard, c.extra.contains("onReceived") && c.error.empty() ? 1 : 0);
  }
}

TEST(HttpBodyToFile, ARefusedFinalNameLeavesTheBodyUnread) {
  REQUIRE_SERVER();
  FileBridge bridge;
  const std::string A = bridge.app_data.string();
  const auto rid = bridge.body_of("/bytes/1000");
  const auto before = bridge.entries();
  for (const char* name : {"databases/doc", "../escape", "settings.json"}) {
    SCOPED_TRACE(name);
    // The final name is checked before the body is touched. If it were checked at the rename, the
    // body would be used up and the temporary file written by the time of the refusal.
    const auto answer = bridge.to_file(rid, "data/doc.download", {{"renameTo", name}});
    EXPECT_TRUE(answer.result.error.starts_with("forbidden path: ")) << answer.result.error;
  }
  EXPECT_EQ(bridge.entries(), before);
  ASSERT_TRUE(bridge.to_file(rid, "data/doc.download", {{"renameTo", A + "/data/doc"}}).result.ok);
  EXPECT_TRUE(read_text(bridge.app_data / "data/doc") == pattern(1000));
}

TEST(HttpBodyToFile, ASentRequestsBodyGoesStraightIntoItsFile) {
  REQUIRE_SERVER();
  const std::string text = compressible_text();
  struct Case {
    std::string path;
    std::string into;            // the temporary name
    long status;
    std::optional<std::string> stored;  // at data/doc
    std::string answer_key;      // written, bodyError, fileError or none (the body left unread)
    std::string error_start;
    std::optional<std::uint64_t> expected_bytes = std::nullopt;  // the length the caller knows
  };
  // The expected length is compared with the decoded body: for /gzip 18890 fits and 18891 is
  // reported as ended early. A 404 is not written into the file, so an error text cannot end up as
  // the document.
  const Case cases[] = {
      {"/bytes/300000", "data/doc.download", 200, pattern(300000), "written", ""},
      {"/bytes/1000", "data/doc.download", 200, pattern(1000), "written", "", 1000},
      {"/bytes/1000", "data/doc.download", 200, std::nullopt, "bodyError", "the body ended after 1000", 1001},
      {"/bytes/1000", "data/doc.download", 200, std::nullopt, "bodyError", "the body is longer than its 999 bytes", 999},
      {"/gzip", "data/doc.download", 200, text, "written", "", text.size()},
      {"/gzip", "data/doc.download", 200, std::nullopt, "bodyError", "the body ended after", text.size() + 1},
      {"/gzip", "data/doc.download", 200, text, "written", ""},  // decoded, so no length to compare
      {"/bytes/0", "data/doc.download", 200, "", "written", ""},
      {"/short/70000?claim=100000", "data/doc.download", 200, std::nullopt, "bodyError", "HTTP request to "},
      {"/status/404", "data/doc.download", 404, std::nullopt, "", ""},
      {"/bytes/1000", "data/missing/doc.download", 200, std::nullopt, "fileError", "failed to open file at path: "},
      // Outside the body-to-file command's scopes, although the fetch itself is admitted.
      {"/bytes/1000", "doc.download", 200, std::nullopt, "fileError", "forbidden path: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileBridge bridge;
    const auto entries = ResourceTable::global().size();
    json into = {{"path", c.into}, {"options", {{"baseDir", 14}}}, {"renameTo", "data/doc"}, {"onHead", 79}};
    if (c.expected_bytes) into["expectedBytes"] = *c.expected_bytes;
    const auto answer = bridge.call("plugin:http|fetch",
                                    {{"clientConfig", config("GET", sync_url(c.path))}, {"send", true}, {"intoFile", into}});
    ASSERT_TRUE(answer.result.ok) << answer.result.error;
    const auto& head = answer.result.value;
    EXPECT_EQ(head["status"], c.status);
    // At most one of the three keys is present, and for the 404 none is.
    for (const char* key : {"written", "bodyError", "fileError"}) EXPECT_EQ(head.contains(key), c.answer_key == key) << key;
    if (c.answer_key == "written") EXPECT_EQ(head["written"], c.stored->size());
    if (!c.error_start.empty()) EXPECT_TRUE(head[c.answer_key].get<std::string>().starts_with(c.error_start)) << head.dump();
    if (c.stored) EXPECT_TRUE(read_text(bridge.app_data / "data/doc") == *c.stored);
    else EXPECT_FALSE(fs::exists(bridge.app_data / "data/doc"));
    EXPECT_FALSE(fs::exists(bridge.app_data / c.into));
    // The head reaches the page first where the body goes into the file.
    bridge.platform.run_posted();
    const auto& scripts = bridge.platform.main().scripts;
    const std::string heard = "window.__HOST_INTERNALS__.__runCallback(79, ";
    // The head is reported for each 200 here, even where the file then cannot be opened, and not
    // for the 404, whose body was not meant for the file.
    EXPECT_EQ(!scripts.empty() && scripts.front().starts_with(heard), c.status == 200);
    if (c.answer_key.empty() || c.answer_key == "fileError") {
      // The body waits under its id: the page reads it or drops it.
      const auto rest = bridge.to_file(head["rid"], "data/rest");
      ASSERT_TRUE(rest.result.ok) << rest.result.error;
    }
    EXPECT_EQ(ResourceTable::global().size(), entries);
  }
}

// A call that came on a direct socket has its page functions called back on that socket, before
// its answer; any other call through the window, from the main thread.
TEST(HttpBodyToFile, PageCallbacksGoTheCallsOwnWayAheadOfItsAnswer) {
  REQUIRE_SERVER();
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct socket" : "script messages");
    FileBridge bridge;
    // The callback may be called from a thread of the pool, so the list is guarded both there and
    // where the test reads it.
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::string>> heard;
    CallOrigin origin = fakes::main_origin();
    if (direct) {
      origin.call_back = [&](std::uint64_t handler, const std::string& argument) {
        std::lock_guard lock(mutex);
        heard.emplace_back(handler, argument);
      };
    }
    const json into = {{"path", "data/doc.download"}, {"options", {{"baseDir", 14}}}, {"renameTo", "data/doc"},
                       {"onHead", 79}, {"onReceived", 81}};
    const auto answer = bridge.call(
        "plugin:http|fetch", {{"clientConfig", config("GET", sync_url("/bytes/300000"))}, {"send", true}, {"intoFile", into}},
        origin);
    ASSERT_TRUE(answer.result.ok) << answer.result.error;
    EXPECT_EQ(answer.result.value["written"], 300000);
    {
      std::lock_guard lock(mutex);
      if (direct) {
        // Checked straight after the call returns and before posted jobs are run, so both
        // callbacks must have come ahead of the answer: first the head, then the complete size.
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].first, 79u);
        EXPECT_EQ(json::parse(heard[0].second)["status"], 200);
        EXPECT_EQ(heard[1], (std::pair<std::uint64_t, std::string>{81, "300000"}));
      } else {
        EXPECT_TRUE(heard.empty());
      }
    }
    bridge.platform.run_posted();
    const auto& scripts = bridge.platform.main().scripts;
    if (direct) {
      // The socket has carried both callbacks, and sending them through the window as well would
      // let the page hear them twice.
      EXPECT_TRUE(scripts.empty());
    } else {
      ASSERT_EQ(scripts.size(), 2u);
      EXPECT_TRUE(scripts[0].starts_with("window.__HOST_INTERNALS__.__runCallback(79, "));
      EXPECT_TRUE(scripts[1].starts_with("window.__HOST_INTERNALS__.__runCallback(81, \"300000\")"));
    }
  }
}

// A reload in the same web process keeps its socket: the new page must not hear the old one's
// callbacks there any more than through the window.
TEST(HttpBodyToFile, ACallbackOfAReplacedPageIsDropped) {
  REQUIRE_SERVER();
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct socket" : "script messages");
    FileBridge bridge;
    std::mutex mutex;
    std::vector<std::uint64_t> heard;
    CallOrigin origin = fakes::main_origin();
    // Ties the call to the page that is loaded now. The other tests leave this field at its
    // default.
    origin.page = bridge.events.page("main");
    if (direct) {
      origin.call_back = [&](std::uint64_t handler, const std::string&) {
        std::lock_guard lock(mutex);
        heard.push_back(handler);
      };
    }
    // Done before the call so that the outcome does not depend on timing: the origin already names
    // a page that is gone when the first callback is due.
    bridge.events.forget_page("main");  // the page that made the call is replaced while it runs
    const json into = {{"path", "data/doc.download"}, {"options", {{"baseDir", 14}}}, {"renameTo", "data/doc"},
                       {"onHead", 79}, {"onProgress", 80}, {"onReceived", 81}};
    const auto answer = bridge.call(
        "plugin:http|fetch",
        {{"clientConfig", config("GET", sync_url("/bytes/1500000?paceMs=20"))}, {"send", true}, {"intoFile", into}},
        origin);
    ASSERT_TRUE(answer.result.ok) << answer.result.error;
    // The download belongs to the command and not to the page, so it runs to its end though its
    // callbacks are dropped. The slow pace gives the progress callback time to be due as well.
    EXPECT_EQ(answer.result.value["written"], 1500000);
    {
      std::lock_guard lock(mutex);
      EXPECT_TRUE(heard.empty()) << heard.size() << " callbacks";
    }
    bridge.platform.run_posted();
    EXPECT_TRUE(bridge.platform.main().scripts.empty());
  }
}

TEST(HttpBodyToFile, OnlyTheMainWindowsOwnPagesMayCallIt) {
  REQUIRE_SERVER();
  FileBridge bridge;
  const auto rid = bridge.body_of("/bytes/10");
  const std::string refusal = "Command plugin:http|fetch_read_body_to_file not allowed by ACL";
  // One origin has the wrong window and the other the right window with a page that is not local.
  // Each is wrong in a single way, so both conditions are tested.
  for (const CallOrigin& origin : {CallOrigin{"other", "other", true}, CallOrigin{"main", "main", false}}) {
    SCOPED_TRACE(origin.window_label + (origin.local ? " local" : " remote"));
    EXPECT_EQ(bridge.to_file(rid, "data/doc", json::object(), origin).result.error, refusal);
  }
  EXPECT_FALSE(fs::exists(bridge.app_data / "data/doc"));
  // The refused calls left the body unread, so the admitted window can still store it under the
  // same id.
  EXPECT_TRUE(bridge.to_file(rid, "data/doc").result.ok);
}

}  // namespace
}  // namespace tamorlink
