// The HTTP command set: fetch builds a request, fetch_send runs it and answers with the head,
// fetch_read_body streams the body chunk by chunk to the page, fetch_read_body_to_file writes it
// into a new file of the application data folder without the bytes crossing into the page.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "args.hpp"
#include "command_sets.hpp"
#include "fs_paths.hpp"
#include "http_client.hpp"
#include "resources.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

constexpr std::uint64_t kDefaultRedirections = 20;
constexpr std::uint64_t kDefaultConnectTimeoutMs = 30'000;

// A request the page has built; sent at most once.
class HttpRequestResource final : public Resource {
 public:
  HttpRequestResource(std::shared_ptr<HttpClient> client, HttpRequestSpec spec)
      : client_(std::move(client)), spec_(std::move(spec)) {}

  // False when the request went out before or was cancelled.
  bool send(HttpClient::HeadCallback on_head) {
    std::lock_guard lock(mutex_);
    if (!spec_) return false;
    HttpRequestSpec spec = std::move(*spec_);
    spec_.reset();
    transfer_ = client_->start(std::move(spec), std::move(on_head));
    return true;
  }

  void close() override {
    std::shared_ptr<HttpTransfer> transfer;
    {
      std::lock_guard lock(mutex_);
      spec_.reset();
      transfer = transfer_;
    }
    if (transfer) transfer->cancel();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<HttpClient> client_;
  std::optional<HttpRequestSpec> spec_;
  std::shared_ptr<HttpTransfer> transfer_;
};

// The body of an answered request.
class HttpBodyResource final : public Resource {
 public:
  explicit HttpBodyResource(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
  HttpTransfer& transfer() { return *transfer_; }
  void close() override { transfer_->cancel(); }

 private:
  std::shared_ptr<HttpTransfer> transfer_;
};

ResourceId resource_id(const Args& args) {
  const auto rid = args.required_u64("rid");
  if (rid > std::numeric_limits<ResourceId>::max()) throw std::runtime_error(ResourceTable::invalid_text(rid));
  return static_cast<ResourceId>(rid);
}

// Drops the table entry once the body is over, unless someone replaced or closed it already.
void forget(ResourceId rid, const std::shared_ptr<Resource>& resource) {
  auto& table = ResourceTable::global();
  if (table.get(rid) == resource) table.take(rid);
}

// --- the request configuration ------------------------------------------------------------------

bool is_token(const std::string& s) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  if (s.empty()) return false;
  for (char c : s) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool is_header_value(const std::string& s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

class ConfigReader {
 public:
  ConfigReader(const Args& args, const ArgValue& config) : args_(args), config_(config) {
    if (!config_.is_object()) fail("invalid type: expected struct ClientConfig");
  }

  [[noreturn]] void fail(const std::string& reason) const { args_.fail("clientConfig", reason); }

  const ArgValue* optional(const char* key) const {
    const auto it = config_.find(key);
    return it == config_.end() || it->is_null() ? nullptr : &*it;
  }

  std::string string(const char* key) const {
    const ArgValue* value = optional(key);
    if (!value) fail(std::string("missing field `") + key + "`");
    if (!value->is_string()) fail(std::string("invalid type for field `") + key + "`, expected a string");
    return value->get<std::string>();
  }

  std::optional<std::uint64_t> u64(const char* key) const {
    const ArgValue* value = optional(key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(value->get<std::int64_t>());
    fail(std::string("invalid value for field `") + key + "`, expected u64");
  }

  HeaderList headers() const {
    HeaderList out;
    const ArgValue* value = optional("headers");
    if (!value) return out;
    if (!value->is_array()) fail("invalid type for field `headers`, expected a sequence of name-value pairs");
    for (const auto& pair : *value) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        fail("invalid type for field `headers`, expected a sequence of name-value pairs");
      std::string name = pair[0].get<std::string>();
      std::string text = pair[1].get<std::string>();
      if (!is_token(name)) throw std::runtime_error("invalid HTTP header name: " + name);
      if (!is_header_value(text)) throw std::runtime_error("invalid HTTP header value for " + name);
      out.emplace_back(std::move(name), std::move(text));
    }
    return out;
  }

  // The body as a list of byte values, or the call's raw bytes when the bridge moved it there.
  std::optional<std::string> data(const InvokeCall& call) const {
    if (!config_.contains("data")) {
      const bool raw = call.body && (call.body_key == "data" || (call.body_key.empty() && !call.body->empty()));
      return raw ? call.body : std::nullopt;
    }
    const ArgValue* value = optional("data");
    if (!value) return std::nullopt;
    if (!value->is_array()) fail("invalid type for field `data`, expected a sequence of bytes");
    std::string bytes;
    bytes.reserve(value->size());
    for (const auto& b : *value) {
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
        fail("invalid value for field `data`, expected a byte (0 to 255)");
      bytes.push_back(static_cast<char>(b.get<std::int64_t>()));
    }
    return bytes;
  }

  // Certificate checks stay on: a request asking otherwise is refused rather than quietly
  // treated differently from what it asked.
  void refuse_danger() const {
    const ArgValue* danger = optional("danger");
    if (!danger || !danger->is_object()) return;
    for (const char* key : {"acceptInvalidCerts", "acceptInvalidHostnames"}) {
      const auto it = danger->find(key);
      if (it != danger->end() && it->is_boolean() && it->get<bool>())
        throw std::runtime_error("certificate checks cannot be turned off");
    }
  }

 private:
  const Args& args_;
  const ArgValue& config_;
};

// {status, statusText, url, headers, rid}: the head, and the id its body goes by.
ordered_json head_json(const HttpHead& head, ResourceId body) {
  ordered_json headers = ordered_json::array();
  for (const auto& [name, value] : head.headers) headers.push_back({name, value});
  ordered_json answer = ordered_json::object();
  answer["status"] = head.status;
  answer["statusText"] = head.status_text;
  answer["url"] = head.url;
  answer["headers"] = std::move(headers);
  answer["rid"] = body;
  return answer;
}

void answer_head(std::variant<HttpHead, HttpFailure> outcome, const std::shared_ptr<HttpTransfer>& transfer,
                 const Responder& r) {
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) {
    r.fail(failure->message);
    return;
  }
  r.ok(head_json(std::get<HttpHead>(outcome), ResourceTable::global().add(std::make_shared<HttpBodyResource>(transfer))));
}

// A page function the host calls with a value (a byte count, a head).
struct PageCallback {
  EventHub* events;
  std::string window;
  std::uint64_t page;  // a callback of a page that is gone is not called
  std::uint64_t handler;
  decltype(CallOrigin::call_back) direct;
};

// Page callbacks keep the order they were posted in: on the call's own socket, which also
// carries its answer, or else through the main thread.
void post(const PageCallback& to, ordered_json value) {
  if (to.direct) {
    // A reload in the same web process keeps the socket: a replaced page's callbacks end here,
    // as the main thread drops them on the other way.
    if (to.events->page(to.window) != to.page) return;
    to.direct(to.handler, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return;
  }
  to.events->run_in_page(to.window, to.page, EventHub::callback_script(to.handler, value));
}

std::optional<PageCallback> page_callback(const CommandContext& ctx, const Args& args, const std::string& key) {
  if (const auto handler = args.optional_u64(key))
    return PageCallback{&ctx.events, ctx.origin.window_label, ctx.origin.page, *handler, ctx.origin.call_back};
  return std::nullopt;
}

// Where a sent request's body goes when its status is 2xx.
struct IntoFile {
  PathArg path;
  std::optional<PathArg> rename_to;
  std::optional<PageCallback> head;
  std::optional<PageCallback> progress;
  std::optional<PageCallback> received;
  // The length the caller knows the body must have; without it, the length the head promised.
  std::optional<std::uint64_t> expected_bytes;
};

void send_into_file(const std::shared_ptr<HttpRequestResource>& request, IntoFile into, CommandContext& ctx,
                    Responder r);

struct Scopes {
  std::optional<Scope> command;
  std::optional<Scope> global;
};

void fetch(const InvokeCall& call, CommandContext& ctx, Responder r) {
  const Args args(call.args, call.command);
  const ConfigReader config(args, args.required("clientConfig"));
  HttpRequestSpec spec;
  spec.method = config.string("method");
  if (!is_token(spec.method)) throw std::runtime_error("invalid HTTP method: " + spec.method);
  spec.url = config.string("url");
  spec.headers = config.headers();
  spec.body = config.data(call);
  const auto redirections = config.u64("maxRedirections").value_or(kDefaultRedirections);
  spec.max_redirections = static_cast<unsigned>(std::min<std::uint64_t>(redirections, 1000));
  const auto timeout = config.u64("connectTimeout").value_or(0);
  spec.connect_timeout = std::chrono::milliseconds(
      timeout == 0 ? kDefaultConnectTimeoutMs : std::min<std::uint64_t>(timeout, 24ull * 3600 * 1000));
  config.refuse_danger();  // `proxy` is not honoured: requests go out directly

  if (auto refusal = check_http_scope(ctx.admission, spec.url, ctx.app.http_test_ports))
    throw std::runtime_error(*refusal);
  auto scopes = std::make_shared<Scopes>();
  if (ctx.admission.command_scope) scopes->command = *ctx.admission.command_scope;
  if (ctx.admission.global_scope) scopes->global = *ctx.admission.global_scope;
  spec.url_check = [scopes, ports = ctx.app.http_test_ports](const std::string& url) {
    return check_http_scope(scopes->command ? &*scopes->command : nullptr, scopes->global ? &*scopes->global : nullptr,
                            url, ports);
  };

  auto request = std::make_shared<HttpRequestResource>(http_client_for(ctx.app), std::move(spec));
  // With `send`, the request goes out at once and the answer is its head, as fetch_send's: one
  // round trip for a page that will not cancel it before the head. With `intoFile` as well, a 2xx
  // body goes straight into that file (see send_into_file).
  if (args.optional_bool("send").value_or(false)) {
    if (const ArgValue* into = args.optional("intoFile")) {
      const Args file(*into, call.command);
      const OptionsArg options(file);
      IntoFile target{path_arg(ctx, file, "path", options.number("baseDir")), std::nullopt,
                      page_callback(ctx, file, "onHead"), page_callback(ctx, file, "onProgress"),
                      page_callback(ctx, file, "onReceived")};
      if (file.optional_string("renameTo")) target.rename_to = path_arg(ctx, file, "renameTo", options.number("baseDir"));
      target.expected_bytes = file.optional_u64("expectedBytes");
      send_into_file(request, std::move(target), ctx, r);
      return;
    }
    request->send([r](std::variant<HttpHead, HttpFailure> outcome, const std::shared_ptr<HttpTransfer>& transfer) {
      answer_head(std::move(outcome), transfer, r);
    });
    return;
  }
  r.ok(ResourceTable::global().add(std::move(request)));
}

void fetch_send(const InvokeCall& call, CommandContext&, Responder r) {
  const ResourceId rid = resource_id(Args(call.args, call.command));
  auto request = ResourceTable::global().get_as<HttpRequestResource>(rid);
  if (!request) throw std::runtime_error(ResourceTable::invalid_text(rid));
  std::shared_ptr<Resource> entry = request;
  const bool sent = request->send([r, rid, entry](std::variant<HttpHead, HttpFailure> outcome,
                                                  const std::shared_ptr<HttpTransfer>& transfer) {
    forget(rid, entry);  // answered: from here on the body's id stands for it
    answer_head(std::move(outcome), transfer, r);
  });
  if (!sent) throw std::runtime_error("the request " + std::to_string(rid) + " was already sent");
}

void fetch_read_body(const InvokeCall& call, CommandContext&, Responder r) {
  const ResourceId rid = resource_id(Args(call.args, call.command));
  auto body = ResourceTable::global().get_as<HttpBodyResource>(rid);
  if (!body) throw std::runtime_error(ResourceTable::invalid_text(rid));
  std::shared_ptr<Resource> entry = body;
  body->transfer().read([r, rid, entry](BodyPiece piece) {
    if (auto* chunk = std::get_if<std::string>(&piece)) {
      chunk->push_back('\0');
      r(InvokeResult::binary(std::move(*chunk)));
    } else if (auto* failure = std::get_if<HttpFailure>(&piece)) {
      forget(rid, entry);
      r.fail(failure->message);
    } else {
      forget(rid, entry);
      r(InvokeResult::binary(std::string(1, '\1')));
    }
  });
}

// --- the body into a file -------------------------------------------------------------------------

// Progress reaches the page at most this often; the answer carries the exact total.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// One body on its way into its file. Pieces are written on the pool, one at a time, so the
// network thread never waits for the disk.
class BodyToFile : public std::enable_shared_from_this<BodyToFile> {
 public:
  // What becomes of the complete file: checked against the length the head promised (a longer
  // body fails as soon as it is), and flushed and renamed onto its final name, so that name never
  // shows a short or torn file.
  struct Completion {
    std::optional<std::uint64_t> expected_bytes;
    std::optional<PathGuard::Checked> rename_to;
    // Hears the byte count once the whole body is in the file, before the flush and the rename:
    // the page may start its next transfer while the disk catches up.
    std::optional<PageCallback> received;
  };

  BodyToFile(std::shared_ptr<HttpBodyResource> body, ResourceId rid, PathGuard::Checked path, UniqueFd fd,
             TaskPool& pool, std::optional<PageCallback> progress, Completion completion, Responder r)
      : body_(std::move(body)), rid_(rid), path_(std::move(path)), fd_(std::move(fd)), pool_(pool),
        progress_(std::move(progress)), completion_(std::move(completion)), r_(std::move(r)),
        last_report_(std::chrono::steady_clock::now()) {}

  void next() {
    body_->transfer().read([self = shared_from_this()](BodyPiece piece) {
      self->pool_.spawn([self, piece = std::move(piece)]() mutable { self->take(std::move(piece)); });
    });
  }

 private:
  void take(BodyPiece piece) {
    try {
      if (auto* chunk = std::get_if<std::string>(&piece)) {
        // A body that runs past its length stops before the excess reaches the disk.
        if (completion_.expected_bytes && chunk->size() > *completion_.expected_bytes - bytes_)
          throw std::runtime_error("the body is longer than its " + std::to_string(*completion_.expected_bytes) +
                                   " bytes");
        write_all(*chunk);
        bytes_ += chunk->size();
        report();
        next();
      } else if (auto* failure = std::get_if<HttpFailure>(&piece)) {
        fail(failure->message);
      } else {
        complete();
      }
    } catch (const std::exception& e) {
      body_->close();  // the rest of the body is of no use now
      fail(e.what());
    }
  }

  void complete() {
    forget(rid_, body_);
    if (completion_.expected_bytes && bytes_ < *completion_.expected_bytes) {
      fail("the body ended after " + std::to_string(bytes_) + " of " + std::to_string(*completion_.expected_bytes) +
           " bytes");
      return;
    }
    if (completion_.received) post(*completion_.received, bytes_);
    if (completion_.rename_to && ::fsync(fd_.get()) != 0) {
      const int err = errno;
      fail(os_text("failed to flush file to disk at path: ", err));
      return;
    }
    const int fd = fd_.release();
    if (::close(fd) != 0 && errno != EINTR) {
      const int err = errno;
      fail(os_text("failed to write to file at path: ", err));
      return;
    }
    if (const auto& target = completion_.rename_to) {
      if (::rename(path_.real.c_str(), target->real.c_str()) != 0) {
        const int err = errno;
        fail("failed to rename old path: " + path_.shown + " to new path: " + target->shown +
             " with error: " + os_error(err));
        return;
      }
      flush_folder_of(target->real);
    }
    r_.ok(bytes_);
  }

  std::string os_text(const std::string& what, int err) const {
    return what + path_.shown + " with error: " + os_error(err);
  }

  void write_all(const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
      const ssize_t n = ::write(fd_.get(), data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("failed to write to file with error: " + os_error(errno));
      done += static_cast<std::size_t>(n);
    }
  }

  // What arrived is not the document: it goes with its file.
  void fail(const std::string& message) {
    forget(rid_, body_);
    fd_.reset();
    ::unlink(path_.real.c_str());
    r_.fail(message);
  }

  void report() {
    const auto now = std::chrono::steady_clock::now();
    if (!progress_ || now - last_report_ < kProgressInterval) return;
    last_report_ = now;
    post(*progress_, bytes_);
  }

  std::shared_ptr<HttpBodyResource> body_;
  ResourceId rid_;
  PathGuard::Checked path_;
  UniqueFd fd_;
  TaskPool& pool_;
  std::optional<PageCallback> progress_;
  Completion completion_;
  Responder r_;
  std::uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point last_report_;
};

// {rid, path, options: {baseDir?}, onProgress?, expectedBytes?, renameTo?, onReceived?}: the path
// is checked as the file commands check theirs, against this command's scopes, and the file is
// created new (an existing one is never replaced). A body of another length than `expectedBytes`
// fails (a longer one at its first byte too many) and its file goes. `onReceived` hears the count
// once the body is whole. With `renameTo` (same base folder, checked the same way) the complete
// file is then flushed and renamed onto that name, replacing what was there. A path or open refusal leaves the body unread, so the page may
// retry or cancel it.
void fetch_read_body_to_file(const InvokeCall& call, CommandContext& ctx, Responder r) {
  const Args args(call.args, call.command);
  const ResourceId rid = resource_id(args);
  const OptionsArg options(args);
  const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
  const auto expected_bytes = args.optional_u64("expectedBytes");
  std::optional<PathArg> rename_to;
  if (args.optional_string("renameTo")) rename_to = path_arg(ctx, args, "renameTo", options.number("baseDir"));
  const auto progress = page_callback(ctx, args, "onProgress");
  const auto received = page_callback(ctx, args, "onReceived");
  const PathGuard guard = guard_of(ctx);
  TaskPool& pool = ctx.pool;
  pool.spawn([=, &pool] {
    try {
      auto checked = guard.check(path, kFollow);
      BodyToFile::Completion completion{expected_bytes, std::nullopt, received};
      // The final name is an entry of its folder: a link there is replaced, not followed.
      if (rename_to) completion.rename_to = guard.check(*rename_to, kNoFollow);
      auto body = ResourceTable::global().get_as<HttpBodyResource>(rid);
      if (!body) throw std::runtime_error(ResourceTable::invalid_text(rid));
      UniqueFd fd = guard.open(checked, O_WRONLY | O_CREAT | O_EXCL, 0666, "failed to open file at path: ");
      std::make_shared<BodyToFile>(std::move(body), rid, std::move(checked), std::move(fd), pool, progress,
                                   std::move(completion), r)
          ->next();
    } catch (const std::exception& e) {
      r.fail(e.what());
    }
  });
}

constexpr const char* kToFile = "plugin:http|fetch_read_body_to_file";

// The length a head promises for its body as it will be written: a plain count, and only for a
// body the transfer does not decode.
std::optional<std::uint64_t> promised_length(const HttpHead& head) {
  std::optional<std::string> length;
  for (const auto& [name, value] : head.headers) {
    if (name == "content-encoding") return std::nullopt;
    if (name == "content-length") length = value;
  }
  if (!length) return std::nullopt;
  const auto first = length->find_first_not_of(" \t");
  const auto last = length->find_last_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::string digits = length->substr(first, last - first + 1);
  if (digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(digits);
}

// The answer is the head with, for a 2xx status, `written` (the body is in its file, renamed onto
// `renameTo` when given and checked against `expectedBytes` or else the length the head promised), or `bodyError` (the
// body failed and its file is gone), or `fileError` (the file could not be made: the body is left
// unread under `rid` for the page). Any other status leaves the body unread under `rid`.
void send_into_file(const std::shared_ptr<HttpRequestResource>& request, IntoFile into, CommandContext& ctx,
                    Responder r) {
  // Writing the body is the body-to-file command's right, checked against that command's scopes.
  const auto admission = ctx.app.acl.admit(kToFile, ctx.origin.window_label, ctx.origin.webview_label, ctx.origin.local);
  if (!admission) throw std::runtime_error(PermissionAuthority::refusal_text(kToFile));
  PathGuard guard = guard_of(ctx);
  guard.admission = *admission;
  TaskPool& pool = ctx.pool;
  request->send([r, into = std::move(into), guard, &pool](std::variant<HttpHead, HttpFailure> outcome,
                                                          const std::shared_ptr<HttpTransfer>& transfer) {
    if (auto* failure = std::get_if<HttpFailure>(&outcome)) {
      r.fail(failure->message);
      return;
    }
    auto head = std::make_shared<const HttpHead>(std::move(std::get<HttpHead>(outcome)));
    auto body = std::make_shared<HttpBodyResource>(transfer);
    const ResourceId rid = ResourceTable::global().add(body);
    if (head->status < 200 || head->status > 299) {
      r.ok(head_json(*head, rid));
      return;
    }
    // The page hears the head before any progress: both go the same way, in order.
    if (into.head) post(*into.head, head_json(*head, rid));
    pool.spawn([r, into, guard, &pool, head, body, rid] {
      BodyToFile::Completion completion{into.expected_bytes ? into.expected_bytes : promised_length(*head), std::nullopt,
                                        into.received};
      std::optional<PathGuard::Checked> checked;
      UniqueFd fd;
      try {
        checked = guard.check(into.path, kFollow);
        if (into.rename_to) completion.rename_to = guard.check(*into.rename_to, kNoFollow);
        fd = guard.open(*checked, O_WRONLY | O_CREAT | O_EXCL, 0666, "failed to open file at path: ");
      } catch (const std::exception& e) {
        auto answer = head_json(*head, rid);
        answer["fileError"] = e.what();
        r.ok(std::move(answer));
        return;
      }
      Responder done([r, head, rid](InvokeResult result) {
        auto answer = head_json(*head, rid);
        if (result.ok) answer["written"] = std::move(result.value);
        else answer["bodyError"] = std::move(result.error);
        r.ok(std::move(answer));
      });
      std::make_shared<BodyToFile>(body, rid, std::move(*checked), std::move(fd), pool, into.progress,
                                   std::move(completion), std::move(done))
          ->next();
    });
  });
}

// Abandoning what is already over (or never was) is no fault; an id of another kind is.
template <class T>
void cancel(const InvokeCall& call, Responder r) {
  const ResourceId rid = resource_id(Args(call.args, call.command));
  auto& table = ResourceTable::global();
  if (auto entry = table.get(rid)) {
    if (!std::dynamic_pointer_cast<T>(entry)) throw std::runtime_error(ResourceTable::invalid_text(rid));
    table.close(rid);
  }
  r.ok(nullptr);
}

struct Clients {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<HttpClient>> by_jar;
};

Clients& clients() {
  static Clients registry;
  return registry;
}

std::string jar_path(const AppContext& app) {
  return app.folders.app_local_data.empty() ? std::string() : app.folders.app_local_data + "/.cookies";
}

}  // namespace

std::shared_ptr<HttpClient> http_client_for(const AppContext& app) {
  auto& registry = clients();
  const std::string jar = jar_path(app);
  std::lock_guard lock(registry.mutex);
  auto& client = registry.by_jar[jar];
  if (!client) {
    HttpClient::Options options;
    options.cookie_jar = jar;
    options.user_agent = app.identity.product_name + "/" + app.identity.version;
    client = std::make_shared<HttpClient>(std::move(options));
  }
  return client;
}

void start_http_commands(const AppContext& app) { http_client_for(app); }

void register_http_commands(CommandRouter& router) {
  router.add("http", "fetch", fetch);
  router.add("http", "fetch_send", fetch_send);
  router.add("http", "fetch_read_body", fetch_read_body);
  router.add("http", "fetch_read_body_to_file", fetch_read_body_to_file);
  router.add("http", "fetch_cancel",
             [](const InvokeCall& call, CommandContext&, Responder r) { cancel<HttpRequestResource>(call, r); });
  router.add("http", "fetch_cancel_body",
             [](const InvokeCall& call, CommandContext&, Responder r) { cancel<HttpBodyResource>(call, r); });
}

void shutdown_http_commands(const AppContext& app) {
  std::shared_ptr<HttpClient> client;
  {
    auto& registry = clients();
    std::lock_guard lock(registry.mutex);
    auto it = registry.by_jar.find(jar_path(app));
    if (it == registry.by_jar.end()) return;
    client = std::move(it->second);
    registry.by_jar.erase(it);
  }
  client->stop();  // writes the jar
}

}  // namespace tamorlink
