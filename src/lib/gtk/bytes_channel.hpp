#pragma once
// What the host and its web process extension say to each other for a call that carries or
// returns bytes. Shared by both sides; nothing here depends on either.
//
// Every call comes with an exchange file: a memfd of the web process, kept and reused there,
// that holds large bytes both ways. Reused files cost far less than fresh memory per call.
//
// Call  (extension -> host) "(sssssayht)": token, command, arguments as JSON text, the page's
//       header pairs as JSON text, the argument the bytes stand for ("" = the whole payload),
//       small bytes inline, the index of the exchange file in the message's fd list (-1: none),
//       and how many bytes from its start are the payload (0: the bytes are inline).
// Reply (host -> extension) "(ysayt)": kind, JSON value or error text, small bytes inline, and
//       for kBytesInExchange how many bytes the host wrote at the start of the exchange file.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tamorlink::bytes_channel {

inline constexpr const char* kCallMessage = "tamorlink-call";
inline constexpr const char* kCallType = "(sssssayht)";
inline constexpr const char* kReplyType = "(ysayt)";

enum ReplyKind : unsigned char { kJson = 0, kBytes = 1, kError = 2, kBytesInExchange = 3 };

// Bytes from this size up go through the exchange file, smaller ones inside the message.
inline constexpr unsigned long kExchangeThreshold = 64 * 1024;

// The folder next to the host program that holds the extension (WebKit loads every module in it).
inline constexpr const char* kFolder = "web-extension";

// All `size` bytes at the start of the exchange file, or false.
inline bool write_exchange(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

inline bool read_exchange(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tamorlink::bytes_channel
