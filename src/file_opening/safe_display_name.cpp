/*
 * Turns a user's file name into one that Windows accepts. The name is decoded to code points,
 * cleaned of forbidden characters, trimmed at both ends and split into stem and suffix; the stem
 * is then replaced by the checksum if empty, guarded against device names and cut to length before
 * all is encoded again. Working on code points keeps each rule about whole characters. A separate
 * function shortens a finished name by bytes and works on the UTF-8 directly.
 */
#include "safe_display_name.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tamorlink::file_opening {
namespace {

using Text = std::vector<char32_t>;

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte gives the length, the first bits and the smallest code point allowed for that
// length. C3 BC: 0x03 from the lead, shifted by six and joined with 0x3C, gives U+00FC.
Text decode_utf8(const std::string& in) {
  Text out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = s[i];
    std::size_t length = 0;
    char32_t cp = 0, min = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, min = 0x10000;
    }
    // Length stays 0 for a stray continuation byte or a lead above F7. The bounds test comes
    // before the loop, so a sequence cut off at the end is not read past.
    bool valid = length != 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode. C0 AF would otherwise decode
    // to "/", which is below the minimum 0x80.
    if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    out.push_back(valid ? cp : kReplacement);
    // A bad sequence uses up one byte only, so in E2 41 the "A" survives after the replacement
    // character.
    i += valid ? length : 1;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode_utf8(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append_utf8(out, cp);
  return out;
}

bool ascii_alnum(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char32_t ascii_upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Control characters, including DEL and 0x80 to 0x9F, and the punctuation Windows forbids in file
// names.
bool replaced(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

// The Unicode White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool dot_or_blank(char32_t c) { return c == '.' || c == ' '; }

void trim_trailing_dots_and_blanks(Text& text) {
  while (!text.empty() && dot_or_blank(text.back())) text.pop_back();
}

// Windows reserves these names whatever extension follows, so only the part before the first full
// stop counts: "con .tar" becomes "CON" and matches.
bool reserved_device_name(const Text& stem) {
  Text head(stem.begin(), std::find(stem.begin(), stem.end(), U'.'));
  while (!head.empty() && white_space(head.back())) head.pop_back();
  for (char32_t& c : head) c = ascii_upper(c);
  // The final length test makes the match exact, so "CONSOLE" is not taken for "CON".
  auto is = [&head](const char* word) {
    std::size_t i = 0;
    for (; word[i]; ++i)
      if (i >= head.size() || head[i] != static_cast<char32_t>(word[i])) return false;
    return i == head.size();
  };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL")) return true;
  if (head.size() != 4) return false;
  const bool com = head[0] == 'C' && head[1] == 'O' && head[2] == 'M';
  const bool lpt = head[0] == 'L' && head[1] == 'P' && head[2] == 'T';
  const char32_t last = head[3];
  // Windows also treats the superscript digits one, two and three as port numbers.
  return (com || lpt) && ((last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3);
}

std::size_t utf16_units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

}  // namespace

std::optional<std::string> safe_display_name(const std::string& file_name, const std::optional<std::string>& file_type,
                                             const std::string& checksum) {
  if (file_type) {
    // An absent type is fine and adds no suffix; a present but empty one is refused.
    if (file_type->empty() || file_type->size() > 10) return std::nullopt;
    for (char c : *file_type)
      if (!ascii_alnum(static_cast<unsigned char>(c))) return std::nullopt;
  }

  Text name = decode_utf8(file_name);
  for (char32_t& c : name)
    if (replaced(c)) c = '_';

  const auto first = std::find_if_not(name.begin(), name.end(), dot_or_blank);
  // A name of nothing but full stops and blanks leaves `first` at the end and `last` at the
  // beginning, hence the comparison before the range is built.
  const auto last = std::find_if_not(name.rbegin(), name.rend(), dot_or_blank).base();
  Text trimmed = first < last ? Text(first, last) : Text();

  const auto dot = std::find(trimmed.rbegin(), trimmed.rend(), U'.');
  Text stem = trimmed;
  Text suffix;
  if (file_type) {
    // A matching extension stays in the user's spelling: "A.PDF" with type "pdf" keeps ".PDF",
    // while "a.txt" becomes "a.txt.pdf".
    bool keeps_own = false;
    if (dot != trimmed.rend()) {
      const Text extension(dot.base(), trimmed.end());
      keeps_own = extension.size() == file_type->size() &&
                  std::equal(extension.begin(), extension.end(), file_type->begin(), [](char32_t a, char b) {
                    return ascii_lower(a) == ascii_lower(static_cast<unsigned char>(b));
                  });
    }
    if (keeps_own) {
      // The base of the reverse iterator lies just after the full stop, so one step back includes
      // it in the suffix.
      suffix.assign(dot.base() - 1, trimmed.end());
      stem.assign(trimmed.begin(), dot.base() - 1);
    } else {
      suffix.push_back('.');
      for (char c : *file_type) suffix.push_back(ascii_lower(static_cast<unsigned char>(c)));
    }
  }
  if (stem.empty()) stem = decode_utf8(checksum);

  Text result;
  if (reserved_device_name(stem)) result.push_back('_');

  // Cannot wrap: the prefix takes at most 1 unit and the suffix 11, which leaves at least 243.
  std::size_t budget = 255 - result.size() - suffix.size();
  for (char32_t c : stem) {
    const std::size_t cost = utf16_units(c);
    // Stops at the first character that does not fit, so a surrogate pair is never split.
    if (cost > budget) break;
    budget -= cost;
    result.push_back(c);
  }
  // The cut may have exposed a blank or full stop, and "a .pdf" has one before its suffix from the
  // start.
  trim_trailing_dots_and_blanks(result);
  result.insert(result.end(), suffix.begin(), suffix.end());
  return encode_utf8(result);
}

std::string fit_name_bytes(const std::string& name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  std::size_t suffix_bytes = 0;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.size() - dot >= 2 && name.size() - dot <= 11 &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                  [](char c) { return ascii_alnum(static_cast<unsigned char>(c)); }))
    suffix_bytes = name.size() - dot;
  const std::string suffix = name.substr(name.size() - suffix_bytes);
  // Avoids unsigned wrap-around when the limit is smaller than the suffix.
  const std::size_t budget = max_bytes > suffix_bytes ? max_bytes - suffix_bytes : 0;
  // With 250 two-byte characters, ".pdf" and a limit of 255, this gives 251, the middle of a
  // character; the loop steps back to 250.
  std::size_t cut = std::min(budget, name.size() - suffix_bytes);
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  std::string stem = name.substr(0, cut);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  return stem + suffix;
}

}  // namespace tamorlink::file_opening
