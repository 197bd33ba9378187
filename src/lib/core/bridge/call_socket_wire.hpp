#pragma once
// What travels on a direct call socket between the page's process and the host: one Unix
// stream socket per web process, so a call from the page reaches the host without a hop
// through the webview's own messaging. Shared by both ends; nothing here depends on either.
//
// In host byte order (both ends are one machine):
//   call  (extension -> host): CallHead, then the token, command, arguments (JSON text), the
//         page's header pairs (JSON text), the argument the bytes stand for ("" = the whole
//         payload) and the bytes, each as long as its field in the head says;
//   reply (host -> extension): ReplyHead, then `length` bytes: the JSON value, the error text or
//         the bytes, as `kind` says;
//   callback (host -> extension): ReplyHead with id 0 and kind kCallback, then the page
//         function's handler (8 bytes) and its argument as JSON text. A call's callbacks come
//         before its reply, in the order the host made them.
// Every call gets exactly one reply with its id, in any order. A head whose lengths are over the
// limits ends the channel.

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tamorlink::call_socket {

enum ReplyKind : std::uint8_t { kJson = 0, kBytes = 1, kError = 2, kCallback = 3 };

// A call with bytes (the page passed an ArrayBuffer or a typed array, maybe empty).
inline constexpr std::uint32_t kHasBytes = 1;

struct CallHead {
  std::uint32_t id;
  std::uint32_t flags;
  std::uint32_t token_length;
  std::uint32_t command_length;
  std::uint32_t args_length;
  std::uint32_t headers_length;
  std::uint32_t key_length;
  std::uint32_t unused;
  std::uint64_t body_length;
};

struct ReplyHead {
  std::uint32_t id;
  std::uint8_t kind;
  std::uint8_t unused[3];
  std::uint64_t length;
};

// The texts of a call together, and its bytes, at most.
inline constexpr std::uint64_t kMaxTextLength = 64u << 20;
inline constexpr std::uint64_t kMaxBodyLength = 1u << 30;

// Writes all of `count` buffers (changing them as it goes); false when the other end is gone.
inline bool write_all(int fd, iovec* parts, int count) {
  while (count > 0) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return true;
}

}  // namespace tamorlink::call_socket
