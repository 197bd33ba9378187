#pragma once
// How the web process extension gets its direct call socket (call_socket_wire.hpp) from the
// host. Shared by both sides.
//
// The extension sends the user message kOpenMessage "(s)" with the per-run token; the host
// checks it and answers "(s)" with the token again and, in the reply's fd list, the extension's
// end of a new socket pair. A wrong token gets an empty answer and no socket.

namespace tamorlink::call_channel {

inline constexpr const char* kOpenMessage = "tamorlink-open-channel";

// Socket buffers large enough that a typical chunk (1 MiB) is written without waiting.
inline constexpr int kSocketBuffer = 4 << 20;

}  // namespace tamorlink::call_channel
