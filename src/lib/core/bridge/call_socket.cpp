#include "call_socket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "call_socket_wire.hpp"

namespace tamorlink {
namespace {

namespace wire = call_socket;

bool read_exact(int fd, void* to, std::size_t size) {
  auto* at = static_cast<char*>(to);
  while (size > 0) {
    const ssize_t n = read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A page that makes one call after another sends the next within microseconds of our answer. A
// thread that blocked in between is woken late by an idle machine (a sleeping core, a halted
// virtual CPU: the calls per second fell to a third), so the next call is awaited awake this long
// before the read blocks.
constexpr auto kAwakeAfterCall = std::chrono::microseconds(100);

void await_awake(int fd) {
  const auto until = std::chrono::steady_clock::now() + kAwakeAfterCall;
  char probe;
  while (recv(fd, &probe, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && (errno == EAGAIN || errno == EINTR) &&
         std::chrono::steady_clock::now() < until) {
  }
}

}  // namespace

CallSocket::CallSocket(int fd) : fd_(fd) {}

CallSocket::~CallSocket() { close(fd_); }

void CallSocket::shut() { shutdown(fd_, SHUT_RDWR); }

void CallSocket::serve(const Dispatch& dispatch) {
  for (bool first = true;; first = false) {
    wire::CallHead head{};
    if (!first) await_awake(fd_);
    if (!read_exact(fd_, &head, sizeof head)) return;
    const std::uint64_t text = std::uint64_t(head.token_length) + head.command_length + head.args_length +
                               head.headers_length + head.key_length;
    if (text > wire::kMaxTextLength || head.body_length > wire::kMaxBodyLength) return;
    // The texts arrive together: one read for all of them.
    std::string texts(text, '\0');
    SocketCall call;
    call.body.resize(head.body_length);
    if (!read_exact(fd_, texts.data(), texts.size()) || !read_exact(fd_, call.body.data(), call.body.size())) return;
    std::size_t at = 0;
    for (auto [field, length] : {std::pair{&call.token, head.token_length}, {&call.command, head.command_length},
                                 {&call.args, head.args_length}, {&call.headers, head.headers_length},
                                 {&call.key, head.key_length}}) {
      field->assign(texts, at, length);
      at += length;
    }
    call.has_bytes = head.flags & wire::kHasBytes;
    dispatch(std::move(call),
             Responder([self = shared_from_this(), id = head.id](InvokeResult result) { self->reply(id, std::move(result)); }));
  }
}

void CallSocket::reply(std::uint32_t id, InvokeResult result) {
  wire::ReplyKind kind = wire::kJson;
  std::string body;
  if (!result.ok) {
    kind = wire::kError;
    body = std::move(result.error);
  } else if (result.bytes) {
    kind = wire::kBytes;
    body = std::move(*result.bytes);
  } else {
    body = result.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  send_frame({id, kind, {}, body.size()}, {}, body);
}

void CallSocket::call_back(std::uint64_t handler, const std::string& argument_json) {
  const std::string prefix(reinterpret_cast<const char*>(&handler), sizeof handler);
  send_frame({0, wire::kCallback, {}, prefix.size() + argument_json.size()}, prefix, argument_json);
}

void CallSocket::send_frame(const wire::ReplyHead& head, const std::string& prefix, const std::string& body) {
  wire::ReplyHead copy = head;
  iovec parts[3] = {{&copy, sizeof copy},
                    {const_cast<char*>(prefix.data()), prefix.size()},
                    {const_cast<char*>(body.data()), body.size()}};
  std::lock_guard lock(write_mutex_);
  if (!broken_) broken_ = !wire::write_all(fd_, parts, 3);
}

}  // namespace tamorlink
