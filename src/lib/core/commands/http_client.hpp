#pragma once
// HTTPS client of the HTTP command set: one network thread drives every transfer (libcurl's
// multi interface), bodies stream through a bounded buffer, one cookie jar for all requests.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tamorlink {

struct AppContext;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestSpec {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  unsigned max_redirections = 20;  // 0: a redirect response is the answer
  std::chrono::milliseconds connect_timeout{30'000};
  // Asked for the URL of every hop, redirect targets included: nullopt admits, otherwise the
  // refusal text, which fails the request before that hop is sent.
  std::function<std::optional<std::string>(const std::string& url)> url_check;
};

// The final response's head: status line and header fields (names in lower case).
struct HttpHead {
  long status = 0;
  std::string status_text;
  std::string url;  // where the answer came from, after redirects
  HeaderList headers;
};

struct HttpFailure {
  std::string message;
};

// One read of a body: the next chunk, the end (nullopt) or the failure.
using BodyPiece = std::variant<std::string, std::nullopt_t, HttpFailure>;

class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Answers with the next chunk (at most the client's chunk size) as soon as one is there;
  // after the last chunk, the end. Callbacks run on the caller's thread or the network thread.
  virtual void read(std::function<void(BodyPiece)> done) = 0;
  // Stops the transfer; a waiting head or read gets "request cancelled". Safe to repeat.
  virtual void cancel() = 0;
  // Bytes received and not yet read.
  virtual std::size_t buffered() = 0;
};

class HttpClient {
 public:
  struct Options {
    std::string cookie_jar;  // file of the jar; empty: cookies live in memory only
    std::string user_agent;
    std::chrono::seconds stall_limit{60};    // no byte moving for this long fails the transfer
    std::chrono::seconds unread_limit{600};  // a full buffer nobody reads for this long is dropped
    std::size_t chunk_size = 1024 * 1024;  // per read: fewer round trips through the page
    std::size_t buffer_limit = 4 * 1024 * 1024;  // the transfer pauses above this much unread data
  };

  explicit HttpClient(Options options);
  ~HttpClient();  // stop()
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The final head or the failure, and the transfer (whose body then streams).
  using HeadCallback =
      std::function<void(std::variant<HttpHead, HttpFailure> outcome, const std::shared_ptr<HttpTransfer>& transfer)>;
  // Sends the request; on_head runs once, on the network thread (or within this call, when the
  // client has stopped). The caller has checked the first URL already; spec.url_check is still
  // asked for every hop.
  std::shared_ptr<HttpTransfer> start(HttpRequestSpec spec, HeadCallback on_head);

  // Writes the jar file now (atomically; mode 0600).
  void save_cookies();
  // Ends every transfer and the network thread, then writes the jar. Later requests fail.
  void stop();

  // Number of cookies in the jar, session cookies included (for tests and diagnostics; never
  // their contents).
  std::size_t cookie_count();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The client of the HTTP commands for an application's folders, opened (jar read) at the first
// call; start_http_commands opens it ahead of any call. shutdown_http_commands stops it.
std::shared_ptr<HttpClient> http_client_for(const AppContext& app);
void start_http_commands(const AppContext& app);

}  // namespace tamorlink
