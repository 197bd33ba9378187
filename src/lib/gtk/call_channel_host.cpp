#include "call_channel_host.hpp"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "call_channel.hpp"
#include "call_socket.hpp"
#include "edge.hpp"
#include "gtk_host.hpp"
#include "page_message.hpp"
#include "unique_fd.hpp"

namespace tamorlink::gtk {
namespace {

constexpr const char* kRefused = "the bridge is not available to this page";

// One call from the socket: checked and handed to the router like any other call. Calls that
// need no main thread are answered from the socket's thread, without waiting for the loop.
void dispatch(GtkHost* host, const std::weak_ptr<CallSocket>& socket, SocketCall in, Responder respond) {
  const bool on_main = CommandRouter::needs_main_thread(in.command);
  auto run = [host, socket, in = std::move(in), respond = std::move(respond)]() mutable {
    std::optional<InvokeCall> call;
    if (same_token(in.token, host->token()))
      call = decode_bytes_call(std::move(in.command), in.args, in.headers, std::move(in.body), std::move(in.key));
    if (!call) {
      // Not our page script, or texts that do not fit: it learns nothing.
      respond.fail(kRefused);
      return;
    }
    call->origin = host->main_origin();
    call->origin.call_back = [socket](std::uint64_t handler, const std::string& argument) {
      if (auto open = socket.lock()) open->call_back(handler, argument);
    };
    if (!in.has_bytes) call->body.reset();
    try {
      host->router().invoke(*call, respond);
    } catch (...) {
      respond.fail("Command " + call->command + " failed");
    }
  };
  if (on_main)
    host->post_to_main(std::move(run));
  else
    run();
}

struct Reader {
  std::shared_ptr<CallSocket> socket;
  std::shared_ptr<std::atomic<bool>> done;
  std::thread thread;
};

struct Registry {
  std::mutex mutex;
  std::vector<Reader> readers;
  bool closed = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

// False when the channels are closed (the program ends); throws when the thread cannot start.
// Either way no reader serves `fd`, which is closed.
bool start_reader(GtkHost& host, UniqueFd fd) {
  auto socket = std::make_shared<CallSocket>(fd.release());
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<Reader> finished;
  std::exception_ptr failed;
  {
    std::lock_guard lock(registry().mutex);
    if (registry().closed) return false;
    // Web processes come and go: forget the readers of those that ended.
    auto& readers = registry().readers;
    for (auto it = readers.begin(); it != readers.end();) {
      if (*it->done) {
        finished.push_back(std::move(*it));
        it = readers.erase(it);
      } else {
        ++it;
      }
    }
    try {
      readers.reserve(readers.size() + 1);  // so that keeping a started thread cannot fail
      std::thread thread([&host, socket, done] {
        const std::weak_ptr<CallSocket> weak = socket;
        socket->serve([&host, weak](SocketCall call, Responder respond) {
          dispatch(&host, weak, std::move(call), std::move(respond));
        });
        *done = true;
      });
      readers.push_back({socket, done, std::move(thread)});
    } catch (...) {
      failed = std::current_exception();
    }
  }
  for (Reader& r : finished) r.thread.join();
  if (failed) std::rethrow_exception(failed);
  return true;
}

void answer_open(WebKitUserMessage* message, const char* token, GUnixFDList* fds) {
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(call_channel::kOpenMessage, g_variant_new("(s)", token), fds));
}

// A socket pair whose one end the extension gets once a reader serves the other; `answered`
// once the request has its answer.
void open_call_channel(WebKitUserMessage* message, GtkHost& host, bool& answered) {
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* token = "";
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) g_variant_get(params, "(&s)", &token);
  int pair[2];
  if (token != host.token() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  UniqueFd ours(pair[0]);
  UniqueFd theirs(pair[1]);
  for (int fd : pair)
    for (int option : {SO_SNDBUF, SO_RCVBUF}) setsockopt(fd, SOL_SOCKET, option, &call_channel::kSocketBuffer, sizeof call_channel::kSocketBuffer);
  std::unique_ptr<GUnixFDList, decltype(&g_object_unref)> fds(g_unix_fd_list_new(), &g_object_unref);
  if (g_unix_fd_list_append(fds.get(), theirs.get(), nullptr) < 0) return;  // sends a duplicate
  theirs.reset();
  if (!start_reader(host, std::move(ours))) return;
  answer_open(message, host.token().c_str(), fds.get());
  answered = true;
}

// Whatever fails, the extension gets an answer: without a channel it keeps to the slower ways.
gboolean on_open_request(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), call_channel::kOpenMessage) != 0) return FALSE;
  bool answered = false;
  at_edge("a request for a call channel", [&] { open_call_channel(message, *static_cast<GtkHost*>(self), answered); });
  if (!answered) at_edge("the refusal of a call channel", [&] { answer_open(message, "", nullptr); });
  return TRUE;
}

}  // namespace

void accept_call_channels(WebKitWebContext* context, GtkHost& host) {
  g_signal_connect(context, "user-message-received", G_CALLBACK(&on_open_request), &host);
}

void close_call_channels() {
  std::vector<Reader> readers;
  {
    std::lock_guard lock(registry().mutex);
    registry().closed = true;
    readers = std::move(registry().readers);
  }
  for (Reader& r : readers) r.socket->shut();
  for (Reader& r : readers) r.thread.join();
}

}  // namespace tamorlink::gtk
