#include "asset_protocol.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "mime.hpp"
#include "real_path_scope.hpp"
#include "scope.hpp"
#include "text.hpp"

namespace tamorlink {


namespace {

struct ByteRange {
  std::uint64_t first;
  std::uint64_t last;  // inclusive
};

// Outcome of reading a Range header against a file size.
struct RangeRequest {
  enum Kind { kWhole, kUnsatisfiable, kParts } kind = kWhole;
  std::vector<ByteRange> ranges;  // sorted, merged
};

// More ranges than this are not worth answering piecewise; the whole file is sent instead.
constexpr std::size_t kMaxRanges = 64;

std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || s.size() > 19) return std::nullopt;  // 19 digits always fit in 64 bits
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// A header that is not a valid byte-range set is ignored, as HTTP prescribes.
RangeRequest parse_range(std::string_view header, std::uint64_t size) {
  RangeRequest req;
  std::string_view s = trim(header);
  if (!istarts_with(s, "bytes")) return req;
  s = trim(s.substr(5));
  if (s.empty() || s.front() != '=') return req;
  s.remove_prefix(1);

  std::vector<ByteRange> wanted;
  std::size_t specs = 0;
  while (true) {
    const std::size_t comma = s.find(',');
    const std::string_view spec = trim(s.substr(0, comma));
    if (!spec.empty()) {
      if (++specs > kMaxRanges) return req;
      const std::size_t dash = spec.find('-');
      if (dash == std::string_view::npos) return req;
      const std::string_view a = trim(spec.substr(0, dash));
      const std::string_view b = trim(spec.substr(dash + 1));
      if (a.empty()) {
        const auto suffix = parse_number(b);
        if (!suffix) return req;
        if (*suffix > 0 && size > 0) wanted.push_back({size - std::min(*suffix, size), size - 1});
      } else {
        const auto first = parse_number(a);
        if (!first) return req;
        std::uint64_t last = size == 0 ? 0 : size - 1;
        if (!b.empty()) {
          const auto given = parse_number(b);
          if (!given || *given < *first) return req;
          last = std::min(*given, last);
        }
        if (*first < size) wanted.push_back({*first, last});
      }
    }
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  if (specs == 0) return req;
  if (wanted.empty()) {
    req.kind = RangeRequest::kUnsatisfiable;
    return req;
  }
  // Overlapping or touching ranges are merged, so a multipart answer never exceeds the file.
  std::sort(wanted.begin(), wanted.end(), [](const ByteRange& x, const ByteRange& y) { return x.first < y.first; });
  for (const ByteRange& r : wanted) {
    if (!req.ranges.empty() && r.first <= req.ranges.back().last + 1)
      req.ranges.back().last = std::max(req.ranges.back().last, r.last);
    else
      req.ranges.push_back(r);
  }
  req.kind = RangeRequest::kParts;
  return req;
}

bool any_match(const std::vector<std::string>& patterns, const std::string& path, bool literal_dot) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return path_glob_match(p, path, literal_dot); });
}

// The wildcard-free leading folders of the patterns: a scope written over a folder reached
// through a symlink still admits the files there.
std::vector<std::string> fixed_folders(const AssetScope& scope) {
  std::vector<std::string> folders;
  for (const auto* list : {&scope.allow, &scope.deny})
    for (const std::string& pattern : *list) {
      const std::size_t wild = pattern.find_first_of("*?[{");
      const std::size_t slash = pattern.rfind('/', wild == std::string::npos ? std::string::npos : wild);
      if (slash != std::string::npos && slash != 0) folders.push_back(pattern.substr(0, slash));
    }
  return folders;
}

bool in_scope(const AssetScope& scope, const std::string& path) {
  const bool dot = scope.require_literal_leading_dot;
  return any_match(scope.allow, path, dot) && !any_match(scope.deny, path, dot);
}

std::string sniff_file_type(std::string_view leading, const std::string& path) {
  const std::string sniffed = sniff_mime(leading);
  const std::string by_ending = file_scheme_mime_for_path(path);
  // Containers and plain text say little: an Office file is a zip, an SVG image is XML.
  const bool generic = sniffed == "application/zip" || sniffed == "text/xml" || sniffed == "text/plain" ||
                       sniffed == "application/octet-stream";
  if (generic && !by_ending.empty()) return by_ending;
  return sniffed;
}

std::string content_range(const ByteRange& r, std::uint64_t size) {
  return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size);
}

// Exactly the bytes asked for, or nullopt (a file that shrank meanwhile).
std::optional<std::string> read_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string data(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, data.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return data;
}

// 256 random bits: no part holds it but by a chance too small to matter, and no part needs
// to be read to choose it.
std::string random_boundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out = "tamorlink-";
  for (int i = 0; i < 8; ++i) {
    const unsigned bits = random();
    for (int shift = 0; shift < 32; shift += 8) {
      const unsigned byte = (bits >> shift) & 0xFFu;
      out += kHex[byte >> 4];
      out += kHex[byte & 15u];
    }
  }
  return out;
}

// The parts of a multipart answer as texts and slices of the file.
FileParts multipart_pieces(std::shared_ptr<const UniqueFd> file, const std::vector<ByteRange>& ranges, const std::string& type,
                           std::uint64_t size, const std::string& boundary) {
  FileParts out{std::move(file), {}};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    FilePiece piece;
    piece.text = (i == 0 ? "--" : "\r\n--") + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: " +
                 content_range(ranges[i], size) + "\r\n\r\n";
    piece.offset = ranges[i].first;
    piece.length = ranges[i].last - ranges[i].first + 1;
    out.pieces.push_back(std::move(piece));
  }
  out.pieces.push_back({"\r\n--" + boundary + "--\r\n", 0, 0});
  return out;
}

}  // namespace

SchemeResponse serve_asset_file(const AssetScope& scope, std::string_view request_path,
                                const std::optional<std::string>& range, std::string_view origin) {
  SchemeResponse response;
  response.headers.push_back({"Access-Control-Allow-Origin", std::string(origin)});
  auto refuse = [&](int status) {
    response.status = status;
    response.body.clear();
    return response;
  };

  std::string_view encoded = request_path.substr(0, request_path.find_first_of("?#"));
  if (!encoded.empty() && encoded.front() == '/') encoded.remove_prefix(1);
  const std::string decoded = utf8_lossy(percent_decode(encoded));

  if (decoded.find('\0') != std::string::npos || has_parent_component(decoded)) return refuse(403);
  if (decoded.empty() || decoded.front() != '/') return refuse(403);  // no pattern admits a relative path
  std::optional<ResolvedPath> resolved;
  try {
    resolved = resolve_inside(decoded, fixed_folders(scope), true,
                              [&](const std::string& p) { return in_scope(scope, p); });
  } catch (const std::runtime_error&) {
    return refuse(404);
  }
  if (!resolved) return refuse(403);
  const std::string& real = resolved->real;

  // Opened once and checked as opened: a link swapped in after the check is never followed,
  // and what is served comes from this descriptor alone. Not blocking on a FIFO left there.
  OpenedFile opened = open_inside(*resolved, fixed_folders(scope), [&](const std::string& p) { return in_scope(scope, p); },
                                  O_RDONLY | O_NONBLOCK);
  if (opened.outside) return refuse(403);
  if (!opened.fd) return refuse(404);
  const auto file = std::make_shared<const UniqueFd>(std::move(opened.fd));
  struct stat st {};
  if (::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse(404);
  ::fcntl(file->get(), F_SETFL, ::fcntl(file->get(), F_GETFL) & ~O_NONBLOCK);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto leading = read_at(file->get(), 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, 512)));
  if (!leading) return refuse(404);

  const std::string type = sniff_file_type(*leading, real);
  response.headers.push_back({"Accept-Ranges", "bytes"});

  const RangeRequest req = range ? parse_range(*range, size) : RangeRequest{};
  if (req.kind == RangeRequest::kUnsatisfiable) {
    response.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
    return refuse(416);
  }
  if (req.kind == RangeRequest::kParts && req.ranges.size() == 1) {
    const ByteRange& r = req.ranges.front();
    response.status = 206;
    response.headers.push_back({"Content-Type", type});
    response.headers.push_back({"Content-Range", content_range(r, size)});
    response.headers.push_back({"Content-Length", std::to_string(r.last - r.first + 1)});
    response.file = FileSlice{file, r.first, r.last - r.first + 1};
    return response;
  }
  if (req.kind == RangeRequest::kParts) {
    const std::string boundary = random_boundary();
    response.parts = multipart_pieces(file, req.ranges, type, size, boundary);
    response.status = 206;
    response.headers.push_back({"Content-Type", "multipart/byteranges; boundary=" + boundary});
    response.headers.push_back({"Content-Length", std::to_string(response.parts->size())});
    return response;
  }

  response.status = 200;
  response.headers.push_back({"Content-Type", type});
  response.headers.push_back({"Content-Length", std::to_string(size)});
  response.file = FileSlice{file, 0, size};
  return response;
}

}  // namespace tamorlink
