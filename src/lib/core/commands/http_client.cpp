/*
 * Performs HTTPS requests on one network thread that drives a libcurl multi handle, giving the
 * caller the response head by callback and the body piece by piece on request. start() queues a
 * job that adds a Transfer; libcurl's header and body callbacks fill it, and finish() either ends
 * it or launches the next redirect hop. Other threads reach a transfer's curl handle only by
 * posting jobs. Phase, buffer and waiting readers sit under the transfer's mutex, which is
 * released before a callback runs. Cookies live in a share handle common to the transfers and are
 * saved to a jar file.
 */
#include "http_client.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "text.hpp"

namespace tamorlink {

namespace {

constexpr const char* kCancelled = "request cancelled";
constexpr const char* kStopped = "the HTTP client has stopped";
constexpr const char* kJarHeader = "# Netscape HTTP Cookie File\n";
// A jar larger than this is not one we wrote.
constexpr std::uintmax_t kJarSizeLimit = 8u << 20;

void curl_init_once() {
  // The function-local static makes the global setup run once, even when two clients are
  // constructed at the same moment on different threads.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

// "scheme://host:port" in lower case, userinfo left out: what decides whether credentials
// may follow a redirect.
std::string origin_of(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return lower(url);
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The last @ ends the userinfo, so an @ inside a password does not become part of the host.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  return lower(url.substr(0, sep + 3)) + lower(rest);
}

// --- the jar file -----------------------------------------------------------------------------

bool is_flag(std::string_view s) { return s == "TRUE" || s == "FALSE"; }

// One data line of a Netscape cookie file: domain, subdomains flag, path, secure flag, expiry
// (seconds since the epoch, 0 for a session cookie), name, value.
bool valid_jar_line(std::string_view line) {
  // A tab separates the fields and is the one control character let through; bytes from 0x80 up
  // pass, which is why the test is made on an unsigned value.
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  const auto fields = split(line, '\t');
  if (fields.size() != 7) return false;
  std::string_view domain = fields[0];
  // This ten-character prefix marks a cookie hidden from scripts, not a comment, so the domain
  // begins after it.
  if (domain.starts_with("#HttpOnly_")) domain.remove_prefix(10);
  if (domain.empty() || !is_flag(fields[1]) || !fields[2].starts_with("/") || !is_flag(fields[3])) return false;
  // Nineteen digits is the width of the largest signed 64-bit number; a greater 19-digit value is
  // clamped by strtoll in persistent_line and does not wrap.
  if (fields[4].empty() || fields[4].size() > 19 ||
      !std::all_of(fields[4].begin(), fields[4].end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return !fields[5].empty();
}

// The cookie lines of a jar text; nullopt when the text is no jar.
std::optional<std::vector<std::string>> parse_jar(const std::string& text) {
  // One malformed line rejects the whole text, so a foreign file is not half read. Blank lines and
  // comments are skipped, and a text holding only those yields an empty list, not nullopt.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string_view line : split(text, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '#' && !line.starts_with("#HttpOnly_")) continue;
    if (!valid_jar_line(line)) return std::nullopt;
    lines.emplace_back(line);
  }
  return lines;
}

// Cookies that outlive the program: unexpired ones with an expiry; session cookies end with it.
bool persistent_line(std::string_view line, std::time_t now) {
  const auto fields = split(line, '\t');
  if (fields.size() != 7) return false;
  // A session cookie carries expiry 0, which is not above the current time, so one comparison
  // drops both session and expired cookies.
  const long long expiry = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
  return expiry > now;
}

bool write_file_atomically(const std::string& path, const std::string& text) {
  // The temporary file lies beside the target, so the rename stays within one file system and
  // swaps the content in a single step; a reader sees the old jar or the new one.
  std::string tmp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t written = 0;
  // write may take only part of the text, so the loop continues from the count written so far. An
  // interrupted call is repeated, while a return of 0 counts as failure and keeps the loop from
  // spinning.
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when an earlier
  // step has failed.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before anything is read, so an oversized file costs no memory. A missing
  // file sets ec and ends here too.
  if (ec || size > kJarSizeLimit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool is_redirect(long status) {
  // Codes such as 300 and 304 are left out: they go to the caller as ordinary answers even when
  // they carry a Location.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The canonical reason phrase of a status code, "" when none is known: the same text whether
// the server spoke HTTP/1.1 (which sends one) or HTTP/2 (which does not).
std::string http_reason_phrase(long status) {
  static const std::map<long, const char*> phrases = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  const auto it = phrases.find(status);
  return it == phrases.end() ? "" : it->second;
}

}  // namespace

// --- one transfer ------------------------------------------------------------------------------

namespace {

struct Transfer;

}  // namespace

// State behind the client. Transfers point back to it through a weak_ptr while `active` owns the
// running transfers, so a transfer that a caller keeps does not hold the client alive.
struct HttpClient::Impl {
  explicit Impl(Options o);
  ~Impl();

  // Queues a job for the network thread; false once the client has stopped.
  bool post(std::function<void()> job);
  void run();
  void stop();
  void add(const std::shared_ptr<Transfer>& transfer);
  void remove(Transfer& transfer);
  void finish(const std::shared_ptr<Transfer>& transfer, CURLcode result);
  void drop_unread();

  void load_cookies();
  void save_cookies();
  std::vector<std::string> cookie_lines();

  Options options;
  CURLSH* share = nullptr;
  // One mutex for each kind of data libcurl can share, indexed by the curl_lock_data value its
  // lock callbacks receive.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::mutex jar_mutex;
  CURL* jar_handle = nullptr;  // reads and fills the shared jar
  std::string jar_written;     // what the file holds, as far as we know
  CURLM* multi = nullptr;

  std::mutex jobs_mutex;
  // Guarded by jobs_mutex together with `stopping`, so that accepting a job and refusing new ones
  // cannot cross.
  std::vector<std::function<void()>> jobs;
  bool stopping = false;
  std::thread thread;
  std::map<CURL*, std::shared_ptr<Transfer>> active;  // network thread only
};

namespace {

// One request including its redirects. The phase goes from head to body and then to done, or to
// failed from either; cancel() also turns done into failed. on_head is moved out under the mutex
// by whoever settles the head, so it is called at most once.
struct Transfer final : HttpTransfer, std::enable_shared_from_this<Transfer> {
  enum class Phase { head, body, done, failed };

  Transfer(std::weak_ptr<HttpClient::Impl> owner, HttpRequestSpec request, HttpClient::HeadCallback head,
           std::size_t chunk, std::size_t limit)
      : client(std::move(owner)),
        spec(std::move(request)),
        chunk_size(chunk),
        buffer_limit(limit),
        on_head(std::move(head)),
        last_read(std::chrono::steady_clock::now()) {}

  // `active` holds a reference for as long as the handle is in the multi, so the handle has been
  // taken out by the time the last reference goes.
  ~Transfer() override { release_handle(); }

  void read(std::function<void(BodyPiece)> done) override;
  void cancel() override;
  std::size_t buffered() override {
    std::lock_guard lock(mutex);
    return buffer.size() - buffer_pos;
  }

  // Network thread.
  bool begin_hop(HttpClient::Impl& owner);
  void release_handle();
  bool end_of_head();
  std::optional<std::string> resolve_location() const;
  void redirect();
  // Any thread: settles waiters with the failure unless the transfer has already ended.
  void fail(const std::string& message);
  std::string take_locked(std::size_t n);

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);

  const std::weak_ptr<HttpClient::Impl> client;
  HttpRequestSpec spec;  // method, URL and body of the current hop
  const std::size_t chunk_size;
  const std::size_t buffer_limit;

  // Network thread only.
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};
  unsigned hops = 0;
  long status = 0;
  std::string reason;
  HeaderList headers;
  bool cookies_set = false;
  bool following = false;  // the current response is a redirect being followed: drop its body
  bool answered = false;   // the final head went out; later header lines are trailers
  std::string redirect_target;
  bool aborted = false;  // the transfer was ended from a callback; its curl result means nothing

  // Shared, under mutex.
  std::mutex mutex;
  Phase phase = Phase::head;
  HttpClient::HeadCallback on_head;
  // Unread bytes start at buffer_pos; what lies before it was already handed out and waits to be
  // erased.
  std::string buffer;
  std::size_t buffer_pos = 0;
  bool paused = false;
  // Set while a resume job is queued, so that a burst of reads posts one job and not one for each
  // read.
  bool resume_posted = false;
  // Readers wait here only while no unread byte is buffered; on_body serves them in the order they
  // asked.
  std::deque<std::function<void(BodyPiece)>> readers;
  std::string error;
  std::chrono::steady_clock::time_point last_read;
};

std::string Transfer::take_locked(std::size_t n) {
  // The caller holds the mutex. Advancing an offset avoids moving the rest of the buffer at each
  // read; the used part is erased once it reaches half the limit. With a limit of 100 and 90 bytes
  // buffered, taking 60 passes 50, so the remaining 30 move to the front.
  n = std::min(n, buffer.size() - buffer_pos);
  std::string out = buffer.substr(buffer_pos, n);
  buffer_pos += n;
  if (buffer_pos == buffer.size()) {
    buffer.clear();
    buffer_pos = 0;
  } else if (buffer_pos >= buffer_limit / 2) {
    buffer.erase(0, buffer_pos);
    buffer_pos = 0;
  }
  return out;
}

void Transfer::read(std::function<void(BodyPiece)> done) {
  // An empty piece means the end of the body, and it is what a read after `done` receives.
  BodyPiece piece = std::nullopt;
  bool resume = false;
  {
    std::lock_guard lock(mutex);
    last_read = std::chrono::steady_clock::now();
    // Buffered bytes come before the failure, so a transfer that broke midway still delivers what
    // had arrived.
    if (buffer.size() > buffer_pos) {
      piece = take_locked(chunk_size);
      // Resuming waits until less than half the limit is unread, which avoids a pause and a resume
      // for each chunk. With a limit of 100, on_body pauses at 100 and a read that leaves 49
      // resumes.
      if (paused && !resume_posted && buffer.size() - buffer_pos < buffer_limit / 2) resume = resume_posted = true;
    } else if (phase == Phase::failed) {
      piece = HttpFailure{error};
    } else if (phase != Phase::done) {
      // Nothing to give yet: the callback is kept and called later by on_body, finish() or fail().
      readers.push_back(std::move(done));
      return;
    }
  }
  if (resume) {
    auto self = shared_from_this();
    auto owner = client.lock();
    const bool posted = owner && owner->post([self] {
      {
        // Both flags are cleared before the resume, since on_body can run inside curl_easy_pause
        // and pause again. The lock ends with this block because on_body takes the same mutex.
        std::lock_guard lock(self->mutex);
        self->paused = false;
        self->resume_posted = false;
      }
      // May deliver the held-back data at once, through on_body.
      if (self->easy) curl_easy_pause(self->easy, CURLPAUSE_CONT);
    });
    if (!posted) fail(kStopped);
  }
  // Called without the lock, so the callback may ask for the next piece at once.
  done(std::move(piece));
}

void Transfer::fail(const std::string& message) {
  HttpClient::HeadCallback head;
  std::deque<std::function<void(BodyPiece)>> waiting;
  {
    std::lock_guard lock(mutex);
    // The first end wins: a later failure changes nothing, and the callbacks taken below are not
    // called twice.
    if (phase == Phase::failed || phase == Phase::done) return;
    if (phase == Phase::head) head = std::move(on_head);
    phase = Phase::failed;
    error = message;
    waiting.swap(readers);  // waiting readers mean an empty buffer
  }
  // The head callback is present only if the failure came before the head went out. After that the
  // caller learns of it from its reads.
  if (head) head(HttpFailure{message}, shared_from_this());
  for (auto& reader : waiting) reader(HttpFailure{message});
}

void Transfer::cancel() {
  {
    std::lock_guard lock(mutex);
    // Unread bytes go first, because read() would otherwise deliver them ahead of the
    // cancellation.
    buffer.clear();
    buffer_pos = 0;
  }
  fail(kCancelled);
  {
    // Cancelled wins over an end that came first: later reads say so.
    std::lock_guard lock(mutex);
    phase = Phase::failed;
    error = kCancelled;
  }
  auto self = shared_from_this();
  if (auto owner = client.lock()) {
    // The job runs on the network thread, which the client joins before it goes.
    owner->post([self, impl = owner.get()] {
      // start() queued the add job before the caller had this transfer to cancel, so that job has
      // already run. A null handle therefore means that the transfer has ended or could not begin.
      if (self->easy) {
        self->aborted = true;
        impl->remove(*self);
      }
    });
  }
}

void Transfer::release_handle() {
  // The easy handle goes before the header list it refers to. The pointers are reset, so a second
  // call does nothing.
  if (easy) curl_easy_cleanup(easy);
  easy = nullptr;
  if (header_list) curl_slist_free_all(header_list);
  header_list = nullptr;
}

bool Transfer::begin_hop(HttpClient::Impl& owner) {
  // Each hop gets a fresh handle, so no option of the previous request carries over. The fields of
  // the last answer are reset below, while `hops` is kept because the redirect limit covers the
  // whole chain.
  easy = curl_easy_init();
  if (!easy) return false;
  errbuf[0] = '\0';
  status = 0;
  reason.clear();
  headers.clear();
  following = false;
  redirect_target.clear();

  const auto& o = owner.options;
  curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
  // Plain http is refused by libcurl itself, for redirect targets as well as for the first URL.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, each target checked
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(spec.connect_timeout.count()));
  // A transfer ends when it stays below 1 byte per second for stall_limit. No limit on the total
  // time is set, so a long download may run as long as data flows.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.stall_limit.count()));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(easy, CURLOPT_SHARE, owner.share);
  // The system store's bundle file alone (every trusted authority is in it): a store from one file
  // is loaded once and kept by the client, where the folder beside it made every new connection
  // parse the whole bundle again.
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared jar
  if (!o.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, o.user_agent.c_str());

  const std::string& method = spec.method;
  // With NOBODY libcurl does not wait for the body that a Content-Length header announces. A body
  // given in the request is not sent.
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !spec.body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // CUSTOMREQUEST replaces only the method word. A GET with a body comes this way too, since
    // setting POSTFIELDS alone would turn it into a POST.
    if (method == "POST") curl_easy_setopt(easy, CURLOPT_POST, 1L);
    else curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (spec.body || method == "POST") {
      static const char kEmpty[] = "";
      // The explicit size lets the body contain zero bytes. libcurl keeps the POSTFIELDS pointer
      // without copying, so spec.body must stay untouched until the handle is removed; redirect()
      // and finish() reset it only after that.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body ? spec.body->size() : 0));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body ? spec.body->data() : kEmpty);
    }
  }

  bool has_type = false;
  for (const auto& [name, value] : spec.headers) {
    const std::string key = lower(name);
    // Framing and routing are the client's own business.
    if (key == "host" || key == "content-length" || key == "transfer-encoding" || key == "connection" ||
        key == "expect")
      continue;
    // A line break inside a name or value would start another header line, so such a header is
    // dropped. The set is built with length 3 because it contains a zero byte.
    if (name.empty() || (name + value).find_first_of(std::string("\r\n\0", 3)) != std::string::npos) continue;
    if (key == "content-type") has_type = true;
    // libcurl takes "Name:" as an order to remove the header; "Name;" is its form for sending one
    // with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  // Without this, libcurl may announce a larger body with "Expect: 100-continue" and wait for the
  // server before sending it.
  header_list = curl_slist_append(header_list, "Expect:");
  // libcurl would label a bare body as a form.
  if (!has_type) header_list = curl_slist_append(header_list, "Content-Type:");
  // The list is not copied: it has to live as long as the handle, and release_handle() frees the
  // two together.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
  return true;
}

// Method and headers for the next hop, as browsers do it: 303 turns into GET, and so does a
// POST answered with 301 or 302; credentials stay with their origin.
void Transfer::redirect() {
  // A PUT answered with 302 keeps its method and body, as does any request answered with 307 or
  // 308; a HEAD answered with 303 stays a HEAD.
  const bool to_get = (status == 303 && spec.method != "HEAD") ||
                      ((status == 301 || status == 302) && spec.method == "POST");
  // Compared before spec.url is overwritten at the end.
  const bool other_origin = origin_of(redirect_target) != origin_of(spec.url);
  if (to_get) {
    spec.method = "GET";
    spec.body.reset();
  }
  // Headers that describe the body leave with it. Credentials are erased from the spec itself, so
  // they do not return if a later hop leads back to the first origin.
  std::erase_if(spec.headers, [&](const auto& header) {
    const std::string key = lower(header.first);
    if (to_get && (key == "content-type" || key == "content-encoding" || key == "content-language")) return true;
    return other_origin && (key == "authorization" || key == "cookie" || key == "proxy-authorization");
  });
  spec.url = redirect_target;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  // libcurl passes one complete header line at a time and ends the transfer when the returned
  // count differs from this length.
  const std::size_t len = size * count;
  if (t->answered) return len;
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  // A status line opens a new block, so the headers of an interim answer before it do not mix with
  // the final ones.
  if (line.starts_with("HTTP/")) {
    t->headers.clear();
    t->reason.clear();
    t->status = 0;
    const std::size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      const std::size_t sp2 = rest.find(' ');
      // "HTTP/1.1 404 Not Found" gives 404 and "Not Found". Without a second space the rest is the
      // number alone and the reason stays empty.
      t->status = std::strtol(std::string(rest.substr(0, sp2)).c_str(), nullptr, 10);
      if (sp2 != std::string_view::npos) t->reason = std::string(trim(rest.substr(sp2 + 1)));
    }
    return len;
  }
  // Returning 0 makes libcurl stop with an error; finish() ignores that error because
  // end_of_head() has set `aborted`.
  if (line.empty()) return t->end_of_head() ? len : 0;
  if ((line.front() == ' ' || line.front() == '\t') && !t->headers.empty()) {
    t->headers.back().second += " " + std::string(trim(line));  // folded continuation
    return len;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  // Names are stored in lower case, so resolve_location() can compare directly. Repeated headers
  // stay separate entries, as Set-Cookie needs.
  std::string name = lower(trim(line.substr(0, colon)));
  if (name == "set-cookie") t->cookies_set = true;
  t->headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
  return len;
}

// The Location of the current answer as an absolute URL, resolved against the URL asked for.
std::optional<std::string> Transfer::resolve_location() const {
  const std::string* location = nullptr;
  // If several Location headers came, the last one counts.
  for (const auto& [name, value] : headers)
    if (name == "location") location = &value;
  if (!location || location->empty()) return std::nullopt;
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  std::optional<std::string> out;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_URL, spec.url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location->c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
    out = text;
  }
  curl_free(text);
  curl_url_cleanup(url);
  return out;
}

// The blank line after a header block. False ends the transfer (it failed here).
bool Transfer::end_of_head() {
  if (status >= 100 && status < 200) return true;  // an interim answer; the real one follows
  auto owner = client.lock();
  // Cookies are written as soon as the head is complete, without waiting for a body that may run
  // for long.
  if (cookies_set && owner) {
    owner->save_cookies();
    cookies_set = false;
  }

  // With a limit of 0, or when no usable Location came, the redirect answer itself goes to the
  // caller.
  if (is_redirect(status) && spec.max_redirections > 0) {
    if (auto target = resolve_location()) {
      redirect_target = std::move(*target);
      std::optional<std::string> refusal;
      // `hops` counts the redirects already followed: with a limit of 2, the values 0 and 1 pass
      // and the third redirect is refused.
      if (hops >= spec.max_redirections)
        refusal = "too many redirects (more than " + std::to_string(spec.max_redirections) + ") from " + spec.url;
      else if (spec.url_check)
        refusal = spec.url_check(redirect_target);
      if (refusal) {
        aborted = true;
        fail(*refusal);
        return false;
      }
      ++hops;
      // libcurl reads this answer to its end while on_body discards the data; finish() then starts
      // the next hop.
      following = true;
      return true;
    }
  }

  HttpHead head;
  head.status = status;
  head.status_text = http_reason_phrase(status);
  // The server's own wording is used only for a code missing from the table.
  if (head.status_text.empty()) head.status_text = reason;
  head.url = spec.url;
  head.headers = headers;
  HttpClient::HeadCallback callback;
  {
    std::lock_guard lock(mutex);
    // The phase check and the move of the callback share one lock, so a cancel() on another thread
    // either settles the head first or finds it settled.
    if (phase != Phase::head) {
      aborted = true;  // cancelled meanwhile
      return false;
    }
    phase = Phase::body;
    callback = std::move(on_head);
  }
  answered = true;
  // The lock is released by now, so the callback may read or cancel from within.
  if (callback) callback(std::move(head), shared_from_this());
  return true;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t len = size * count;
  if (t->following) return len;
  std::vector<std::pair<std::function<void(BodyPiece)>, std::string>> served;
  {
    std::lock_guard lock(t->mutex);
    // Returning 0 for a non-empty piece ends the transfer; `aborted` tells finish() that the
    // failure has already been reported.
    if (t->phase != Phase::body) {
      t->aborted = true;
      return 0;
    }
    // Tested before the append, so the buffer can pass the limit by one delivery: with a limit of
    // 100, 99 bytes unread and 64 arriving make 163. When paused, libcurl keeps this piece and
    // delivers it again later.
    if (t->buffer.size() - t->buffer_pos >= t->buffer_limit) {
      t->paused = true;  // held by libcurl until the reader catches up
      return CURL_WRITEFUNC_PAUSE;
    }
    t->buffer.append(data, len);
    // Pieces are cut under the lock but handed over after it, so a reader may call read() again
    // from its callback.
    while (!t->readers.empty() && t->buffer.size() > t->buffer_pos) {
      served.emplace_back(std::move(t->readers.front()), t->take_locked(t->chunk_size));
      t->readers.pop_front();
    }
  }
  for (auto& [reader, piece] : served) reader(std::move(piece));
  return len;
}

}  // namespace

// --- the client --------------------------------------------------------------------------------

HttpClient::Impl::Impl(Options o) : options(std::move(o)) {
  curl_init_once();
  share = curl_share_init();
  // Sharing the cookie store lets a cookie set by one transfer reach the others, and lets
  // jar_handle see it. The lock callbacks are needed because save_cookies() and cookie_count() may
  // run outside the network thread.
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);  // a new connection resumes
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC,
                    +[](CURL*, curl_lock_data data, curl_lock_access, void* self) {
                      static_cast<Impl*>(self)->share_locks[data].lock();
                    });
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* self) {
    static_cast<Impl*>(self)->share_locks[data].unlock();
  });
  // Makes no requests; it only gives access to the shared cookies.
  jar_handle = curl_easy_init();
  curl_easy_setopt(jar_handle, CURLOPT_SHARE, share);
  multi = curl_multi_init();
  // Connections stay open between requests: by default the cache follows the number of running
  // transfers, so eight downloads at a time kept closing connections and opening new ones.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 32L);
  // Comes last, as it needs jar_handle on the share; the network thread has not started yet.
  load_cookies();
}

HttpClient::Impl::~Impl() {
  if (thread.joinable()) thread.detach();  // only when the last owner was the network thread
  // Easy handles leave the multi before it is cleaned up, and the share goes last because libcurl
  // will not free a share still in use by a handle.
  for (auto& [easy, transfer] : active) {
    curl_multi_remove_handle(multi, easy);
    transfer->release_handle();
  }
  active.clear();
  if (multi) curl_multi_cleanup(multi);
  if (jar_handle) curl_easy_cleanup(jar_handle);
  if (share) curl_share_cleanup(share);
}

bool HttpClient::Impl::post(std::function<void()> job) {
  {
    std::lock_guard lock(jobs_mutex);
    // Tested under the lock that guards the push. Since run() leaves only when it finds the queue
    // empty while stopping, each accepted job is run.
    if (stopping) return false;
    jobs.push_back(std::move(job));
  }
  // Ends the wait in curl_multi_poll; libcurl allows this call from other threads.
  curl_multi_wakeup(multi);
  return true;
}

void HttpClient::Impl::add(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer->begin_hop(*this)) {
    transfer->release_handle();
    transfer->fail("HTTP request to " + transfer->spec.url + " failed: out of memory");
    return;
  }
  active[transfer->easy] = transfer;
  curl_multi_add_handle(multi, transfer->easy);
}

void HttpClient::Impl::remove(Transfer& transfer) {
  // A second removal does nothing, so a cancel that arrives after the end is harmless.
  if (!transfer.easy) return;
  curl_multi_remove_handle(multi, transfer.easy);
  std::shared_ptr<Transfer> keep;  // the erase may drop the last reference
  if (auto it = active.find(transfer.easy); it != active.end()) {
    keep = std::move(it->second);
    active.erase(it);
  }
  transfer.release_handle();
}

void HttpClient::Impl::finish(const std::shared_ptr<Transfer>& t, CURLcode result) {
  // errbuf holds the specific cause when libcurl wrote one; otherwise the general text of the code
  // is used.
  const std::string detail = t->errbuf[0] ? std::string(t->errbuf) : curl_easy_strerror(result);
  // The handle goes first, since a redirect creates a new one below. The connection stays in the
  // multi's cache for the next hop.
  remove(*t);
  if (t->cookies_set) {
    save_cookies();
    t->cookies_set = false;
  }
  // Whoever set `aborted` also settles the callbacks, so neither the result nor the end of the
  // body is reported here.
  if (t->aborted) return;
  if (result != CURLE_OK) {
    t->fail("HTTP request to " + t->spec.url + " failed: " + detail);
    return;
  }
  if (t->following) {
    t->redirect();
    add(t);
    return;
  }
  std::deque<std::function<void(BodyPiece)>> waiting;
  {
    std::lock_guard lock(t->mutex);
    // The caller has had its failure by now, so this end must not overwrite it.
    if (t->phase != Transfer::Phase::body) return;  // failed or cancelled meanwhile
    t->phase = Transfer::Phase::done;
    t->spec.body.reset();
    waiting.swap(t->readers);
  }
  // Readers still waiting at the end have drained the buffer, so they get the end-of-body mark.
  for (auto& reader : waiting) reader(std::nullopt);
}

// A body whose reader went away without closing it would hold its connection for ever.
void HttpClient::Impl::drop_unread() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<Transfer>> idle;
  for (auto& [easy, t] : active) {
    std::lock_guard lock(t->mutex);
    // Only a paused transfer counts, since one that is still receiving can end by itself. They are
    // collected first because remove() erases from the map being walked and fail() locks the mutex
    // held here.
    if (t->paused && now - t->last_read > options.unread_limit) idle.push_back(t);
  }
  for (auto& t : idle) {
    t->aborted = true;
    remove(*t);
    t->fail("HTTP response body from " + t->spec.url + " was not read for " +
            std::to_string(options.unread_limit.count()) + " s");
  }
}

void HttpClient::Impl::run() {
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(jobs_mutex);
      // Taking the whole queue lets jobs run without the lock, so a job or a callback it calls may
      // post another.
      batch.swap(jobs);
      if (stopping && batch.empty()) break;
    }
    for (auto& job : batch) job();
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      // This copy keeps the transfer alive while finish() erases its map entry.
      auto transfer = it->second;
      // The result is passed by value because the message is no longer valid once finish() removes
      // the handle.
      finish(transfer, message->data.result);
    }
    drop_unread();
    {
      // A wake-up drained by the last poll may belong to a job queued since.
      std::lock_guard lock(jobs_mutex);
      if (stopping || !jobs.empty()) continue;
    }
    // The wait is capped at 1000 ms so that drop_unread() still runs about once a second when no
    // traffic arrives.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // A copy is walked because remove() erases from `active`; it also keeps each transfer alive
  // until its failure is delivered.
  auto remaining = active;
  for (auto& [easy, t] : remaining) {
    t->aborted = true;
    remove(*t);
    t->fail(kStopped);
  }
}

void HttpClient::Impl::stop() {
  {
    std::lock_guard lock(jobs_mutex);
    // A repeated call, such as the destructor's after an explicit stop(), returns at once.
    if (stopping) return;
    stopping = true;
  }
  curl_multi_wakeup(multi);
  if (thread.joinable()) {
    // A callback on the network thread may call this, and a thread cannot join itself.
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
    else thread.join();
  }
  // After a join no transfer is running, so this save includes the last cookies received.
  save_cookies();
}

void HttpClient::Impl::load_cookies() {
  if (options.cookie_jar.empty()) return;
  const std::filesystem::path path(options.cookie_jar);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!std::filesystem::exists(path, ec)) {
    // O_EXCL leaves alone a file that appeared since the test above, and mode 0600 keeps the
    // cookies to the user.
    const int fd = ::open(options.cookie_jar.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const ssize_t ignored = ::write(fd, kJarHeader, std::strlen(kJarHeader));
      (void)ignored;
      ::close(fd);
    }
    return;
  }
  const auto text = read_small_file(options.cookie_jar);
  const auto lines = text ? parse_jar(*text) : std::nullopt;
  if (!lines) return;  // not a jar: start with an empty one, it is written over at the next save
  // An easy handle must not be used by two threads at once; jar_mutex guards jar_handle, while
  // share_locks guard the store behind it.
  std::lock_guard lock(jar_mutex);
  for (const auto& line : *lines) curl_easy_setopt(jar_handle, CURLOPT_COOKIELIST, line.c_str());
}

// The caller holds jar_mutex. The lines are copied out because the list is freed before returning,
// and a failed query gives an empty result.
std::vector<std::string> HttpClient::Impl::cookie_lines() {
  std::vector<std::string> lines;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(jar_handle, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
  for (curl_slist* item = list; item; item = item->next) lines.emplace_back(item->data);
  curl_slist_free_all(list);
  return lines;
}

void HttpClient::Impl::save_cookies() {
  if (options.cookie_jar.empty()) return;
  std::lock_guard lock(jar_mutex);
  const std::time_t now = std::time(nullptr);
  std::string text = kJarHeader;
  // The format is checked on writing too, because a single bad line would make parse_jar() reject
  // the whole file at the next start.
  for (const auto& line : cookie_lines())
    if (persistent_line(line, now) && valid_jar_line(line)) text += line + "\n";
  // An unchanged jar is not rewritten unless its file has vanished. jar_written starts empty, so
  // the first save writes, and it changes only on success, so a failed save is tried again.
  if (text == jar_written && std::filesystem::exists(options.cookie_jar)) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(options.cookie_jar).parent_path(), ec);
  if (write_file_atomically(options.cookie_jar, text)) jar_written = std::move(text);
}

HttpClient::HttpClient(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
  // Started once Impl is complete. The thread takes a plain pointer, since a shared one would keep
  // the client's state alive from inside its own thread.
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpClient::~HttpClient() { stop(); }

std::shared_ptr<HttpTransfer> HttpClient::start(HttpRequestSpec spec, HeadCallback on_head) {
  auto transfer = std::make_shared<Transfer>(impl_, std::move(spec), std::move(on_head), impl_->options.chunk_size,
                                             impl_->options.buffer_limit);
  // When the client has stopped, on_head receives the failure on the calling thread before start()
  // returns; otherwise the network thread calls it.
  if (!impl_->post([impl = impl_.get(), transfer] { impl->add(transfer); })) transfer->fail(kStopped);
  return transfer;
}

void HttpClient::save_cookies() { impl_->save_cookies(); }

void HttpClient::stop() { impl_->stop(); }

std::size_t HttpClient::cookie_count() {
  std::lock_guard lock(impl_->jar_mutex);
  // Session cookies count as well, since the filter for the file is not applied here.
  return impl_->cookie_lines().size();
}

}  // namespace tamorlink
