/*
 * Carries the page's calls over a socket that the host hands out, and settles their promises from
 * its answers. open_call_channel sends the token, and on_open_reply takes the socket from a reply
 * that echoes it and has the main loop watch it. send_on_call_channel writes a call and files its
 * Pending under an id. on_readable gathers each answer, in as many pieces as it comes, and
 * finish_answer settles the call with that id. All of them share g_channel; when it ends, the
 * calls still waiting are rejected.
 */
#include "call_channel_client.hpp"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "call_channel.hpp"
#include "call_socket_wire.hpp"

namespace tamorlink::extension {
namespace {

namespace wire = call_socket;

constexpr const char* kClosed = "channel closed";

struct Channel {
  int fd = -1;
  std::unordered_map<std::uint32_t, Pending*> pending;
  std::uint32_t next_id = 1;
  // The answer being read: its head, whose call it settles (none: read and dropped), and
  // where its bytes go (straight into the page's new ArrayBuffer when they are bytes).
  wire::ReplyHead head{};
  std::size_t head_read = 0;
  bool in_body = false;
  Pending* target = nullptr;
  JSCValue* buffer = nullptr;
  std::string text;
  // Points into `buffer` or `text`, so `text` must keep its size while a body is being read.
  char* data = nullptr;
  std::size_t body_read = 0;
};

Channel* g_channel = nullptr;

// The host is gone or broke the rules: every waiting call learns it, later calls take the
// user-message path.
void end_channel() {
  // The global is cleared first: a call made while the waiting ones are rejected then finds no
  // channel, instead of adding to the map being walked.
  Channel* c = g_channel;
  g_channel = nullptr;
  close(c->fd);
  if (c->buffer) g_object_unref(c->buffer);
  if (c->target) settle_error(c->target, kClosed);
  for (auto& [id, p] : c->pending) settle_error(p, kClosed);
  delete c;
}

void finish_answer(Channel& c) {
  // A callback's body is an 8-byte handler followed by its argument, so 12 bytes carry a 4-byte
  // argument. One with another id or a shorter body has no target and is dropped.
  if (c.head.kind == wire::kCallback && c.head.id == 0 && c.text.size() >= sizeof(std::uint64_t)) {
    std::uint64_t handler = 0;
    std::memcpy(&handler, c.text.data(), sizeof handler);
    // An argument the host wrote is valid UTF-8 already; a JS string needs it.
    std::string argument = c.text.substr(sizeof handler);
    if (g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr))
      run_page_callback(static_cast<double>(handler), argument.c_str());
  } else if (Pending* p = c.target) {
    if (c.head.kind == wire::kBytes) {
      settle(p, c.buffer, true);
      // settle has released this reference; clearing it keeps the unref below from doing so again.
      c.buffer = nullptr;
    } else if (c.head.kind == wire::kJson) {
      settle_json(p, c.text.c_str());
    } else {
      settle_error(p, c.text);
    }
  }
  if (c.buffer) g_object_unref(c.buffer);
  c.target = nullptr;
  c.buffer = nullptr;
  c.text.clear();
  c.in_body = false;
  c.head_read = 0;
  c.body_read = 0;
}

// How much recv gave; 0 for "nothing now", -1 for the end of the channel.
ssize_t take(int fd, char* to, std::size_t size) {
  // `size` must be at least 1: a recv of 0 bytes returns 0, which counts here as the end.
  for (;;) {
    const ssize_t n = recv(fd, to, size, MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

gboolean on_readable(gint fd, GIOCondition, gpointer) {
  Channel& c = *g_channel;
  for (;;) {
    if (!c.in_body) {
      const ssize_t n = take(fd, reinterpret_cast<char*>(&c.head) + c.head_read, sizeof c.head - c.head_read);
      if (n == 0) return G_SOURCE_CONTINUE;
      if (n < 0) break;
      c.head_read += static_cast<std::size_t>(n);
      if (c.head_read < sizeof c.head) continue;
      // Checked before any memory is set aside for the body; a longer one ends the channel.
      if (c.head.length > wire::kMaxBodyLength) break;
      if (c.head.kind == wire::kCallback) {
        // Not an answer: no call waits for it.
      } else if (auto it = c.pending.find(c.head.id); it != c.pending.end()) {
        c.target = it->second;
        // A call is either in the map or the target, never both, so end_channel settles it once.
        c.pending.erase(it);
      }
      if (c.target && c.head.kind == wire::kBytes) {
        c.buffer = new_buffer(c.target->context, c.head.length, &c.data);
      } else {
        // Also used for an answer with an unknown id: its body must still be read, or the next
        // head would start in the middle of it.
        c.text.assign(c.head.length, '\0');
        c.data = c.text.data();
      }
      c.in_body = true;
    }
    // An empty body skips the read, since take would report the end for it.
    if (c.body_read < c.head.length) {
      const ssize_t n = take(fd, c.data + c.body_read, c.head.length - c.body_read);
      if (n == 0) return G_SOURCE_CONTINUE;
      if (n < 0) break;
      c.body_read += static_cast<std::size_t>(n);
      if (c.body_read < c.head.length) continue;
    }
    finish_answer(c);
  }
  // This frees what `c` refers to, so nothing after it may use `c`.
  end_channel();
  return G_SOURCE_REMOVE;
}

void on_open_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* token = static_cast<std::string*>(data);
  WebKitUserMessage* reply = webkit_web_extension_send_message_to_context_finish(WEBKIT_WEB_EXTENSION(source), result, nullptr);
  if (reply) {
    GVariant* params = webkit_user_message_get_parameters(reply);
    const char* echoed = "";
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) g_variant_get(params, "(&s)", &echoed);
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    // Only the host that knows the token hands out the socket.
    if (!g_channel && *token == echoed && fds && g_unix_fd_list_get_length(fds) == 1) {
      // The list gives out a duplicate, which the channel owns and end_channel closes.
      const int fd = g_unix_fd_list_get(fds, 0, nullptr);
      if (fd >= 0) {
        g_channel = new Channel();
        g_channel->fd = fd;
        g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, nullptr);
      }
    }
    // `echoed` is borrowed from the reply, so the reply is released only after the comparison.
    g_object_unref(reply);
  }
  delete token;
}

}  // namespace

void open_call_channel(WebKitWebExtension* extension, const std::string& token) {
  WebKitUserMessage* message = webkit_user_message_new(call_channel::kOpenMessage, g_variant_new("(s)", token.c_str()));
  // The reply comes after this returns, so it gets its own copy of the token, which on_open_reply
  // deletes.
  webkit_web_extension_send_message_to_context(extension, message, nullptr, on_open_reply, new std::string(token));
}

bool call_channel_open() { return g_channel != nullptr; }

bool send_on_call_channel(Pending* p, const ChannelCall& call) {
  Channel* c = g_channel;
  const std::uint64_t text =
      std::uint64_t(call.token.size()) + call.command.size() + call.args.size() + call.headers.size() + call.key.size();
  if (!c || text > wire::kMaxTextLength || call.size > wire::kMaxBodyLength) return false;
  std::uint32_t id = c->next_id++;
  // Id 0 belongs to callbacks. After 4294967295 the counter wraps to 0, and that call takes 1
  // instead.
  if (id == 0) id = c->next_id++;
  wire::CallHead head{id,
                      call.has_bytes ? wire::kHasBytes : 0,
                      static_cast<std::uint32_t>(call.token.size()),
                      static_cast<std::uint32_t>(call.command.size()),
                      static_cast<std::uint32_t>(call.args.size()),
                      static_cast<std::uint32_t>(call.headers.size()),
                      static_cast<std::uint32_t>(call.key.size()),
                      0,
                      call.size};
  auto part = [](const void* data, std::size_t size) { return iovec{const_cast<void*>(data), size}; };
  iovec parts[] = {part(&head, sizeof head),
                   part(call.token.data(), call.token.size()),
                   part(call.command.data(), call.command.size()),
                   part(call.args.data(), call.args.size()),
                   part(call.headers.data(), call.headers.size()),
                   part(call.key.data(), call.key.size()),
                   part(call.bytes, call.size)};
  // The bytes go from the page's buffer straight into the socket.
  if (!wire::write_all(c->fd, parts, sizeof parts / sizeof parts[0])) {
    // `p` is freed here, so the result is true: on false the caller would go on using it.
    settle_error(p, kClosed);
    return true;
  }
  // Filing it after the write is early enough, as answers are read on this same main loop, once
  // the call has returned.
  c->pending[id] = p;
  return true;
}

}  // namespace tamorlink::extension
