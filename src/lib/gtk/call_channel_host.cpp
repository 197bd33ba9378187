#include "call_channel_host.hpp"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "call_channel.hpp"
#include "call_socket.hpp"
#include "gtk_host.hpp"
#include "page_message.hpp"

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
    call->origin = {"main", "main", host->page_is_local(), [socket](std::uint64_t handler, const std::string& argument) {
                      if (auto open = socket.lock()) open->call_back(handler, argument);
                    }};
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

void start_reader(GtkHost& host, int fd) {
  auto socket = std::make_shared<CallSocket>(fd);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<Reader> finished;
  {
    std::lock_guard lock(registry().mutex);
    if (registry().closed) return;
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
    readers.push_back({socket, done, std::thread([&host, socket, done] {
                         const std::weak_ptr<CallSocket> weak = socket;
                         socket->serve([&host, weak](SocketCall call, Responder respond) {
                           dispatch(&host, weak, std::move(call), std::move(respond));
                         });
                         *done = true;
                       })});
  }
  for (Reader& r : finished) r.thread.join();
}

void answer_open(WebKitUserMessage* message, const char* token, GUnixFDList* fds) {
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(call_channel::kOpenMessage, g_variant_new("(s)", token), fds));
}

gboolean on_open_request(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), call_channel::kOpenMessage) != 0) return FALSE;
  auto& host = *static_cast<GtkHost*>(self);
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* token = "";
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) g_variant_get(params, "(&s)", &token);
  int pair[2];
  if (token != host.token() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    answer_open(message, "", nullptr);
    return TRUE;
  }
  for (int fd : pair)
    for (int option : {SO_SNDBUF, SO_RCVBUF}) setsockopt(fd, SOL_SOCKET, option, &call_channel::kSocketBuffer, sizeof call_channel::kSocketBuffer);
  GUnixFDList* fds = g_unix_fd_list_new();
  const bool handed = g_unix_fd_list_append(fds, pair[1], nullptr) >= 0;  // sends a duplicate
  close(pair[1]);
  if (!handed) {
    close(pair[0]);
    answer_open(message, "", nullptr);
  } else {
    answer_open(message, host.token().c_str(), fds);
    start_reader(host, pair[0]);
  }
  g_object_unref(fds);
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
