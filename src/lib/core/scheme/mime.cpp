/*
 * Guesses a media type from leading bytes or from the ending of a path. sniff_mime tries fixed
 * signatures first, then container formats, BMP, MP3, markup and byte-order marks, and ends with a
 * text-or-binary guess, so it has an answer for any input. Its helpers return an empty view for
 * "not mine", which sends it on to the next check. The two path tables work apart from it and
 * differ in their fallback: one gives text/html, the other an empty string.
 */
#include "mime.hpp"

#include <array>
#include <utility>

#include "text.hpp"

namespace tamorlink {

namespace {

bool starts_with_at(std::string_view s, std::size_t at, std::string_view prefix) {
  // The size test must come first: compare throws when the offset lies past the end, and short
  // input should simply not match.
  return s.size() >= at + prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

bool is_markup_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Signatures at the start of the content, checked in order.
struct Signature {
  std::string_view bytes;
  std::string_view mime;
};

using namespace std::string_view_literals;

// The sv suffix keeps embedded zero bytes in the length; as a plain C string the icon signature
// would be empty and match everything. The wasm entry is split because the "a" would otherwise be
// read as part of the hex escape.
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{"\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Signature{"GIF87a"sv, "image/gif"sv},
    Signature{"GIF89a"sv, "image/gif"sv},
    Signature{"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{"II*\x00"sv, "image/tiff"sv},
    Signature{"MM\x00*"sv, "image/tiff"sv},
    Signature{"wOFF"sv, "font/woff"sv},
    Signature{"wOF2"sv, "font/woff2"sv},
    Signature{"\x00\x01\x00\x00"sv, "font/ttf"sv},
    Signature{"OTTO"sv, "font/otf"sv},
    Signature{"ttcf"sv, "font/collection"sv},
    Signature{"\x00" "asm"sv, "application/wasm"sv},
    Signature{"%PDF-"sv, "application/pdf"sv},
    Signature{"PK\x03\x04"sv, "application/zip"sv},
    Signature{"PK\x05\x06"sv, "application/zip"sv},
    Signature{"PK\x07\x08"sv, "application/zip"sv},
    Signature{"\x1F\x8B\x08"sv, "application/gzip"sv},
    Signature{"7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"sv},
    Signature{"Rar!\x1A\x07"sv, "application/vnd.rar"sv},
    Signature{"ID3"sv, "audio/mpeg"sv},
    Signature{"OggS\x00"sv, "audio/ogg"sv},
    Signature{"fLaC"sv, "audio/flac"sv},
    Signature{"MThd\x00\x00\x00\x06"sv, "audio/midi"sv},
    Signature{"\x1A\x45\xDF\xA3"sv, "video/webm"sv},
};

// Bytes 4 to 7 hold a length that varies from file to file, so the form name is compared at offset
// 8.
std::string_view sniff_riff(std::string_view s) {
  if (!starts_with_at(s, 0, "RIFF")) return {};
  if (starts_with_at(s, 8, "WEBP")) return "image/webp";
  if (starts_with_at(s, 8, "WAVE")) return "audio/wav";
  if (starts_with_at(s, 8, "AVI ")) return "video/x-msvideo";
  return {};
}

std::string_view sniff_ftyp(std::string_view s) {
  // The 12-byte minimum guarantees a whole brand at bytes 8 to 11.
  if (!starts_with_at(s, 4, "ftyp") || s.size() < 12) return {};
  const std::string_view brand = s.substr(8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif";
  // Brands are four bytes wide, so the padding blanks are part of the comparison. A brand not
  // named here counts as MP4 video.
  if (brand == "M4A ") return "audio/mp4";
  if (brand == "qt  ") return "video/quicktime";
  return "video/mp4";
}

// "BM" alone is too common at the start of text; the reserved header words must be zero too.
bool is_bmp(std::string_view s) {
  // The length test guards the indexing after it.
  return starts_with_at(s, 0, "BM") && s.size() >= 14 && s[6] == 0 && s[7] == 0 && s[8] == 0 && s[9] == 0;
}

// MPEG audio frame sync without an ID3 tag (layer III, MPEG-1/2).
bool is_mp3_frame(std::string_view s) {
  // Without the cast, a signed char would hold -1 and never equal 0xFF.
  if (s.size() < 2 || static_cast<unsigned char>(s[0]) != 0xFF) return false;
  const auto b = static_cast<unsigned char>(s[1]);
  // FE is not among these values, so a UTF-16 mark FF FE passes on to the byte-order check in
  // sniff_mime.
  return b == 0xFB || b == 0xFA || b == 0xF3 || b == 0xF2;
}

std::string_view sniff_markup(std::string_view s) {
  // Only this local view is shortened, so the caller still sees the mark and can answer text/plain
  // when no markup follows.
  if (starts_with_at(s, 0, "\xEF\xBB\xBF")) s.remove_prefix(3);
  std::size_t i = 0;
  while (i < s.size() && is_markup_whitespace(s[i])) ++i;
  s.remove_prefix(i);
  if (s.empty() || s[0] != '<') return {};
  if (starts_with_at(s, 0, "<!--")) return "text/html";
  if (starts_with_at(s, 0, "<?xml")) return "text/xml";
  // Tags that open an HTML document, each followed by a blank or ">".
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a",             "<style", "<title", "<b",   "<body",   "<br",  "<p",  "<meta"};
  for (std::string_view tag : kTags) {
    // The following character keeps short tags from matching longer names: "<b>" passes,
    // "<blockquote>" does not. A tag cut off at the end of the input doesn't count either.
    if (istarts_with(s, tag) && s.size() > tag.size() && (s[tag.size()] == ' ' || s[tag.size()] == '>'))
      return "text/html";
  }
  // Reached only when the SVG element comes first; after an XML prolog or a comment the answer was
  // already given above.
  if (istarts_with(s, "<svg") && s.size() > 4 && (is_markup_whitespace(s[4]) || s[4] == '>'))
    return "image/svg+xml";
  return {};
}

// Bytes that do not occur in text (controls other than tab, line feed, form feed, carriage
// return and escape).
bool looks_binary(std::string_view s) {
  for (char ch : s) {
    // Unsigned, so bytes from 0x80 up don't turn negative and pass for controls; UTF-8 text stays
    // text.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) return true;
  }
  return false;
}

std::string_view ending_of(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Without a dot the whole path is the ending, so a file named just "js" counts as JavaScript.
  // The search spans folders too: "a.b/c" yields "b/c", which no table entry matches.
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

}  // namespace

std::string sniff_mime(std::string_view leading_bytes) {
  const std::string_view s = leading_bytes;
  for (const Signature& sig : kSignatures)
    if (starts_with_at(s, 0, sig.bytes)) return std::string(sig.mime);
  if (auto m = sniff_riff(s); !m.empty()) return std::string(m);
  if (auto m = sniff_ftyp(s); !m.empty()) return std::string(m);
  if (is_bmp(s)) return "image/bmp";
  if (is_mp3_frame(s)) return "audio/mpeg";
  if (auto m = sniff_markup(s); !m.empty()) return std::string(m);
  // Byte-order marks announce text whatever follows.
  if (starts_with_at(s, 0, "\xFE\xFF") || starts_with_at(s, 0, "\xFF\xFE") || starts_with_at(s, 0, "\xEF\xBB\xBF"))
    return "text/plain";
  // Empty input has no binary byte and comes out as text/plain.
  return looks_binary(s) ? "application/octet-stream" : "text/plain";
}

std::string own_scheme_mime_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTable = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  const std::string_view ending = ending_of(path);
  // The comparison is case-sensitive: "app.CSS" misses the table and becomes text/html.
  for (const auto& [ext, mime] : kTable)
    if (ext == ending) return std::string(mime);
  // A page path such as "settings/profile" has no listed ending and is meant to be shown as a
  // page.
  return "text/html";
}

std::string file_scheme_mime_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTable = {{
      {"pdf", "application/pdf"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"html", "text/html"},
      {"htm", "text/html"},
      {"txt", "text/plain"},
      {"json", "application/json"},
      {"xml", "application/xml"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mp4", "video/mp4"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"doc", "application/msword"},
      {"xls", "application/vnd.ms-excel"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"zip", "application/zip"},
  }};
  // Only the last path component is searched, so the dot in "/data.d/readme" doesn't count as an
  // ending.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ending(name.substr(dot + 1));
  // Here case doesn't matter: "Scan.PDF" is looked up as "pdf".
  for (char& c : ending) c = ascii_lower(c);
  for (const auto& [ext, mime] : kTable)
    if (ext == ending) return std::string(mime);
  // Empty means unknown; sniff_file_type in asset_protocol.cpp then keeps the sniffed type.
  return {};
}

}  // namespace tamorlink
