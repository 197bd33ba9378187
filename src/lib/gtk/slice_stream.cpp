#include "slice_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tamorlink::gtk {
namespace {

struct SliceStream {
  GInputStream parent;
  int fd;
  std::uint64_t position;
  std::uint64_t end;
};

struct SliceStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(SliceStream, slice_stream, G_TYPE_INPUT_STREAM)

gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<SliceStream*>(stream);
  if (self->position >= self->end) return 0;
  const gsize want = static_cast<gsize>(std::min<std::uint64_t>(count, self->end - self->position));
  for (;;) {
    const ssize_t n = pread(self->fd, buffer, want, static_cast<off_t>(self->position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      g_set_error(error, G_IO_ERROR, g_io_error_from_errno(errno), "%s", g_strerror(errno));
      return -1;
    }
    self->position += static_cast<std::uint64_t>(n);
    if (n == 0) self->position = self->end;  // file shrank: end the stream
    return n;
  }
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
  G_OBJECT_CLASS(slice_stream_parent_class)->finalize(object);
}

void slice_stream_class_init(SliceStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = slice_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = slice_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = slice_close;
}

void slice_stream_init(SliceStream* self) { self->fd = -1; }

}  // namespace

GInputStream* file_slice_stream_new(int file, std::uint64_t offset, std::uint64_t length) {
  const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto* self = static_cast<SliceStream*>(g_object_new(slice_stream_get_type(), nullptr));
  self->fd = fd;
  self->position = offset;
  self->end = offset + length;
  return G_INPUT_STREAM(self);
}

}  // namespace tamorlink::gtk
