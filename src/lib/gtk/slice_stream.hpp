#pragma once
// A GInputStream over byte ranges of a file with texts between them, so large documents are
// streamed, not loaded. Read on GIO's worker threads, not on the main thread.
#include <gio/gio.h>

#include <cstdint>
#include <vector>

#include "scheme_types.hpp"

namespace tamorlink::gtk {

// Reads through its own duplicate of `fd`, so it may outlive the caller's descriptor; nullptr
// when the descriptor cannot be duplicated.
GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length);
// Each piece's text, then its slice of the file, in order.
GInputStream* file_pieces_stream_new(int fd, std::vector<FilePiece> pieces);

}  // namespace tamorlink::gtk
