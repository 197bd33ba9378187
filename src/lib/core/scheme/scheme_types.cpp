/*
 * Byte-level helpers for requests and answers: the total length of an answer in parts, header
 * lookup and two decoders. percent_decode may yield bytes that are not UTF-8; run on its result,
 * utf8_lossy makes valid text of them.
 */
#include "scheme_types.hpp"

#include "text.hpp"

namespace tamorlink {

namespace {

// -1 marks a character that is no hex digit, which keeps it apart from the digit 0.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Must count the same bytes PieceReader hands out: each text plus its slice.
std::uint64_t FileParts::size() const {
  std::uint64_t total = 0;
  for (const FilePiece& piece : pieces) total += piece.text.size() + piece.length;
  return total;
}

std::optional<std::string> SchemeResponse::header(std::string_view name) const {
  for (const auto& h : headers)
    if (iequals(h.name, name)) return h.value;
  return std::nullopt;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a final "%4" is copied as it stands. For "%2F", hi
    // is 2 and lo is 15, which gives 47, the slash.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own step passes the "%". Output is not decoded again:
        // "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Expected continuation count and the allowed range of the first continuation byte;
    // the narrower ranges exclude overlong forms, surrogates and values above U+10FFFF.
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, C0, C1 or anything from F5 up cannot start a sequence, so it is
      // replaced alone.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      unsigned char min = k == 0 ? lo : 0x80;
      unsigned char max = k == 0 ? hi : 0xBF;
      if (j >= n || s[j] < min || s[j] > max) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(bytes.substr(i, need + 1));
    } else {
      out += kReplacement;  // one replacement for the valid prefix; resume at the offending byte
    }
    // After a success j is past the sequence; after a failure it is at least i + 1, so the loop
    // always advances. E2 82 41 gives one replacement and then "A".
    i = j;
  }
  return out;
}

}  // namespace tamorlink
