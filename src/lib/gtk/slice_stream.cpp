#include "slice_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamorlink::gtk {
namespace {

struct Pieces {
  std::vector<FilePiece> list;
  std::size_t at = 0;          // the piece being read
  std::uint64_t done = 0;      // of its text and then its slice
};

struct SliceStream {
  GInputStream parent;
  int fd;
  Pieces* pieces;
};

struct SliceStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(SliceStream, slice_stream, G_TYPE_INPUT_STREAM)

// Some bytes of the current piece; 0 only at the end of the last one.
gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<SliceStream*>(stream);
  Pieces& p = *self->pieces;
  while (p.at < p.list.size()) {
    const FilePiece& piece = p.list[p.at];
    if (p.done < piece.text.size()) {
      const gsize n = static_cast<gsize>(std::min<std::uint64_t>(count, piece.text.size() - p.done));
      std::memcpy(buffer, piece.text.data() + p.done, n);
      p.done += n;
      return static_cast<gssize>(n);
    }
    const std::uint64_t into = p.done - piece.text.size();
    if (into >= piece.length) {
      ++p.at;
      p.done = 0;
      continue;
    }
    const gsize want = static_cast<gsize>(std::min<std::uint64_t>(count, piece.length - into));
    const ssize_t n = pread(self->fd, buffer, want, static_cast<off_t>(piece.offset + into));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      g_set_error(error, G_IO_ERROR, g_io_error_from_errno(errno), "%s", g_strerror(errno));
      return -1;
    }
    if (n == 0) {
      p.at = p.list.size();  // the file shrank: end the stream
      return 0;
    }
    p.done += static_cast<std::uint64_t>(n);
    return n;
  }
  return 0;
}

gboolean slice_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<SliceStream*>(stream);
  if (self->fd >= 0) close(self->fd);
  self->fd = -1;
  return TRUE;
}

void slice_finalize(GObject* object) {
  auto* self = reinterpret_cast<SliceStream*>(object);
  if (self->fd >= 0) close(self->fd);
  delete self->pieces;
  G_OBJECT_CLASS(slice_stream_parent_class)->finalize(object);
}

void slice_stream_class_init(SliceStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = slice_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = slice_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = slice_close;
}

void slice_stream_init(SliceStream* self) {
  self->fd = -1;
  self->pieces = nullptr;
}

}  // namespace

GInputStream* file_pieces_stream_new(int file, std::vector<FilePiece> pieces) {
  const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto* self = static_cast<SliceStream*>(g_object_new(slice_stream_get_type(), nullptr));
  self->fd = fd;
  self->pieces = new Pieces{std::move(pieces)};
  return G_INPUT_STREAM(self);
}

GInputStream* file_slice_stream_new(int file, std::uint64_t offset, std::uint64_t length) {
  return file_pieces_stream_new(file, {FilePiece{{}, offset, length}});
}

}  // namespace tamorlink::gtk
