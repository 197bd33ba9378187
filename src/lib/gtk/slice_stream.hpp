#pragma once
// A GInputStream over one byte range of a file, so large documents are streamed, not loaded.
#include <gio/gio.h>

#include <cstdint>

namespace tamorlink::gtk {

// nullptr when the file cannot be opened.
GInputStream* file_slice_stream_new(const char* path, std::uint64_t offset, std::uint64_t length);

}  // namespace tamorlink::gtk
