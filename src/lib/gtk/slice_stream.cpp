/*
 * Puts a PieceReader behind GIO's input stream interface, so that WebKit can pull a document in
 * portions. The two constructors duplicate the descriptor, create the object and attach the
 * reader. Reads and closing are passed on to that reader, and finalizing deletes it.
 */
#include "slice_stream.hpp"

#include <fcntl.h>

#include "piece_reader.hpp"

namespace tamorlink::gtk {
namespace {

// The parent must stay the first member: GObject and the casts below treat a pointer to one as a
// pointer to the other.
struct SliceStream {
  GInputStream parent;
  PieceReader* reader;
};

struct SliceStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(SliceStream, slice_stream, G_TYPE_INPUT_STREAM)

// A file cut short fails the read, so the page's read rejects instead of ending early.
gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  PieceReadError failure;
  const std::int64_t n = reinterpret_cast<SliceStream*>(stream)->reader->read(buffer, count, failure);
  // A negative count is a failure, while 0 means the end. An errno is mapped to its GIO code;
  // without one the general failure code is used.
  if (n < 0)
    g_set_error(error, G_IO_ERROR, failure.os_error ? g_io_error_from_errno(failure.os_error) : G_IO_ERROR_FAILED, "%s",
                failure.text.c_str());
  return static_cast<gssize>(n);
}

gboolean slice_close(GInputStream* stream, GCancellable*, GError**) {
  reinterpret_cast<SliceStream*>(stream)->reader->close();
  return TRUE;
}

void slice_finalize(GObject* object) {
  delete reinterpret_cast<SliceStream*>(object)->reader;
  G_OBJECT_CLASS(slice_stream_parent_class)->finalize(object);
}

void slice_stream_class_init(SliceStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = slice_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = slice_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = slice_close;
}

// The reader is attached after construction, so a stream made by g_object_new alone cannot be
// read.
void slice_stream_init(SliceStream* self) { self->reader = nullptr; }

}  // namespace

GInputStream* file_pieces_stream_new(int file, std::vector<FilePiece> pieces) {
  // Close-on-exec keeps the duplicate out of programs started later.
  const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto* self = static_cast<SliceStream*>(g_object_new(slice_stream_get_type(), nullptr));
  self->reader = new PieceReader(UniqueFd(fd), std::move(pieces));
  return G_INPUT_STREAM(self);
}

GInputStream* file_slice_stream_new(int file, std::uint64_t offset, std::uint64_t length) {
  return file_pieces_stream_new(file, {FilePiece{{}, offset, length}});
}

}  // namespace tamorlink::gtk
