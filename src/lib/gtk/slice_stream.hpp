#pragma once
// A GInputStream over one byte range of a file, so large documents are streamed, not loaded.
#include <gio/gio.h>

#include <cstdint>

namespace tamorlink::gtk {

// Reads through its own duplicate of `fd`, so it may outlive the caller's descriptor; nullptr
// when the descriptor cannot be duplicated.
GInputStream* file_slice_stream_new(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace tamorlink::gtk
