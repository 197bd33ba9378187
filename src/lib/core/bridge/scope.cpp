/*
 * Decides whether a path or URL lies within the reach of an admitted call. Each check_ function
 * gives scope_admits a matcher and the key its entries use, "path" or "url"; scope_admits then
 * weighs the deny and allow entries of both scopes. Paths go through path_glob_match and opener
 * URLs through opener_url_pattern_match, both built on wildcard_match, while HTTP URLs are taken
 * apart and compared by scheme, port and host. A target that cannot be parsed matches no allow
 * entry and so ends as a refusal.
 */
#include "scope.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "text.hpp"

namespace tamorlink {

namespace {

// Components of an absolute path below the root; "/" has none.
std::vector<std::string_view> path_components(std::string_view absolute) {
  // Covers the empty view too, on which substr(1) would throw.
  if (absolute.size() <= 1) return {};
  return split(absolute.substr(1), '/');
}

// path_glob_match reads the first character of each component and relies on this check to rule out
// empty ones.
bool is_normalised_absolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (std::string_view c : path_components(path)) {
    if (c.empty() || c == "." || c == "..") return false;
  }
  return true;
}

bool starts_with_literal_dot(std::string_view segment) {
  return (!segment.empty() && segment[0] == '.') ||
         (segment.size() >= 2 && segment[0] == '\\' && segment[1] == '.');
}

// One path component against one pattern segment.
bool segment_match(std::string_view pat, std::string_view name, bool literal_dot) {
  // With literal_dot set, "*" does not match ".cache" but ".c*" does; an escaped dot at the start
  // of the pattern counts as literal too.
  if (literal_dot && !name.empty() && name[0] == '.' && !starts_with_literal_dot(pat)) return false;
  return wildcard_match(pat, name, true, true);
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of a valid scheme ending at the first ':', or 0.
std::size_t scheme_length(std::string_view url) {
  if (url.empty() || !is_alpha(url[0])) return 0;
  std::size_t i = 1;
  while (i < url.size() && (is_alpha(url[i]) || is_digit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
    ++i;
  return i < url.size() && url[i] == ':' ? i : 0;
}

// Userinfo: unreserved, sub-delims, ":" and percent escapes.
bool valid_userinfo(std::string_view s) {
  static constexpr std::string_view allowed = "-._~!$&'()*+,;=:";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "%4" at the end is refused before s[i + 2] could
      // be read out of range.
      if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return false;
      i += 2;
    } else if (!is_alpha(c) && !is_digit(c) && allowed.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// A DNS name: labels of letters, digits and inner hyphens, none empty.
bool valid_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (std::string_view label : split(host, '.')) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!is_alpha(c) && !is_digit(c) && c != '-') return false;
    }
  }
  return true;
}

std::optional<unsigned> parse_port(std::string_view s) {
  // Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
  // range check. The empty text is refused, and with it a URL that ends its authority in a bare
  // colon.
  if (s.empty() || s.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return value;
}

std::optional<unsigned> default_port(std::string_view lower_scheme) {
  if (lower_scheme == "https") return 443u;
  if (lower_scheme == "http") return 80u;
  return std::nullopt;
}

struct Authority {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::optional<unsigned> port;
};

// scheme "://" [userinfo "@"] host [":" port], then "/", "?", "#" or the end. Only DNS host
// names; IP literals and percent escapes in the host are refused.
std::optional<Authority> parse_url_authority(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses controls, spaces, DEL and all bytes beyond ASCII. A backslash goes too, because some
    // URL parsers read it as a slash and would find another host than this one does.
    if (u <= 0x20 || u >= 0x7f || c == '\\') return std::nullopt;
  }
  const std::size_t scheme_len = scheme_length(url);
  if (scheme_len == 0 || url.substr(scheme_len, 3) != "://") return std::nullopt;
  std::string_view rest = url.substr(scheme_len + 3);
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));

  const std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    // Userinfo never holds a second "@", so the host is what follows the only one.
    if (!valid_userinfo(authority.substr(0, at))) return std::nullopt;
    authority = authority.substr(at + 1);
  }

  Authority out;
  out.scheme = lower(url.substr(0, scheme_len));
  const std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    out.port = parse_port(authority.substr(colon + 1));
    if (!out.port) return std::nullopt;
  }
  if (!valid_host_name(host)) return std::nullopt;
  out.host = lower(host);
  return out;
}

// The caller of entry_matches says what an unreadable entry counts as: a match among the deny
// entries, no match among the allow entries. With both scopes null, or no allow entry that
// matches, the answer is false.
template <class Match>
bool scope_admits(const Scope* command_scope, const Scope* global_scope, const char* key, Match match) {
  const auto entry_matches = [&](const nlohmann::json& entry, bool malformed_result) {
    if (!entry.is_object()) return malformed_result;
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return malformed_result;
    return match(it->template get_ref<const std::string&>());
  };
  // An allow match is only noted here, not returned, because the second scope may still hold a
  // deny entry that overrules it.
  bool allowed = false;
  for (const Scope* scope : {command_scope, global_scope}) {
    if (scope == nullptr) continue;
    // A deny entry that cannot be read refuses, so a broken entry never widens the reach.
    for (const auto& entry : scope->deny) {
      if (entry_matches(entry, true)) return false;
    }
    for (const auto& entry : scope->allow) {
      if (!allowed && entry_matches(entry, false)) allowed = true;
    }
  }
  return allowed;
}

}  // namespace

namespace {

// The result is the refusal text, so a value means refused and nullopt means admitted.
template <class Match>
std::optional<std::string> check_url_scope(const Scope* command_scope, const Scope* global_scope,
                                           const std::string& url, Match match, const char* refusal) {
  if (scope_admits(command_scope, global_scope, "url",
                   [&](const std::string& pattern) { return match(pattern, url); }))
    return std::nullopt;
  return refusal + url;
}

}  // namespace

// Walks both texts once and, on a mismatch, goes back to the latest "*" and lets it take one more
// character. For "a*bc" on "abbc" the star first takes nothing, "c" then fails against the second
// "b", and the retry with the star holding one "b" succeeds. Earlier stars need no retry, since
// the latest can take up whatever they would have.
bool wildcard_match(std::string_view pattern, std::string_view text, bool any_char, bool escapes) {
  std::size_t p = 0, t = 0;
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_t = t;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t width = 1;
      char want = pattern[p];
      bool any = any_char && want == '?';
      // The any flag was set from the backslash and is false here, so an escaped "?" matches only
      // itself. A backslash at the very end of the pattern has nothing to escape and stands for
      // itself.
      if (escapes && want == '\\' && p + 1 < pattern.size()) {
        want = pattern[p + 1];
        width = 2;
      }
      if (any || want == text[t]) {
        p += width;
        ++t;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool path_glob_match(std::string_view pattern, std::string_view path, bool require_literal_leading_dot) {
  if (pattern.empty() || pattern.front() != '/' || !is_normalised_absolute(path)) return false;
  const std::vector<std::string_view> pat = path_components(pattern);
  const std::vector<std::string_view> comp = path_components(path);
  const std::size_t P = pat.size(), N = comp.size();
  const auto hidden = [&](std::size_t i) { return require_literal_leading_dot && comp[i].front() == '.'; };

  // reach[pi][ni]: pattern segments from pi match components from ni; filled backwards.
  std::vector<std::vector<char>> reach(P + 1, std::vector<char>(N + 1, 0));
  reach[P][N] = 1;
  for (std::size_t pi = P; pi-- > 0;) {
    const bool globstar = pat[pi] == "**";
    const bool last = pi + 1 == P;
    // Runs from the end because a "**" reads the cell to its right in its own row, which must be
    // filled already.
    for (std::size_t ni = N + 1; ni-- > 0;) {
      bool ok = false;
      if (globstar) {
        if (last) {
          // Only what lies below the folder; the folder itself has its own exact entry.
          ok = ni < N;
          for (std::size_t k = ni; ok && k < N; ++k) ok = !hidden(k);
        } else {
          // Either "**" ends here and the next segment takes over, or it swallows this component
          // and stays in force; a hidden component blocks only the second way.
          ok = reach[pi + 1][ni] || (ni < N && !hidden(ni) && reach[pi][ni + 1]);
        }
      } else {
        ok = ni < N && segment_match(pat[pi], comp[ni], require_literal_leading_dot) && reach[pi + 1][ni + 1];
      }
      reach[pi][ni] = ok;
    }
  }
  return reach[0][0] != 0;
}

// "8443,32768-60999" becomes the pairs (8443, 8443) and (32768, 60999). Port 0, a reversed range
// such as "9-5" or a single bad item makes the whole text invalid. Spaces are trimmed around an
// item but not around its dash.
std::optional<PortRanges> PortRanges::parse(std::string_view text) {
  PortRanges out;
  if (trim(text).empty()) return out;
  for (std::string_view item : split(text, ',')) {
    item = trim(item);
    const std::size_t dash = item.find('-');
    const auto first = parse_port(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parse_port(item.substr(dash + 1));
    if (!first || !last || *first == 0 || *last < *first) return std::nullopt;
    out.ranges_.emplace_back(*first, *last);
  }
  return out;
}

bool PortRanges::contains(unsigned port) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [port](const auto& r) { return r.first <= port && port <= r.second; });
}

bool http_url_pattern_match(std::string_view pattern, std::string_view url, const PortRanges& extra_ports) {
  // The pattern: scheme "://" host pattern [":" port or ":*"], nothing after it. A pattern that
  // names no port admits the default port of its scheme and the build's extra ports.
  const std::size_t scheme_len = scheme_length(pattern);
  if (scheme_len == 0 || pattern.substr(scheme_len, 3) != "://") return false;
  const std::string scheme = lower(pattern.substr(0, scheme_len));
  std::string_view host_pattern = pattern.substr(scheme_len + 3);
  // A pattern with a path, a query or userinfo matches nothing, even if only a final slash was
  // added.
  if (host_pattern.find_first_of("/?#@\\") != std::string_view::npos) return false;

  bool any_port = false;
  std::optional<unsigned> port;
  if (const std::size_t colon = host_pattern.find(':'); colon != std::string_view::npos) {
    const std::string_view port_text = host_pattern.substr(colon + 1);
    host_pattern = host_pattern.substr(0, colon);
    any_port = port_text == "*";
    if (!any_port) {
      port = parse_port(port_text);
      if (!port) return false;
    }
  }

  const std::optional<Authority> target = parse_url_authority(url);
  if (!target || target->scheme != scheme) return false;
  if (!any_port) {
    const std::optional<unsigned> target_port = target->port ? target->port : default_port(target->scheme);
    if (!target_port) return false;
    // A port named in the pattern stands alone: with ":8443" neither the default port nor the
    // extra ports are admitted.
    const bool admitted = port ? *target_port == *port
                               : *target_port == default_port(scheme) || extra_ports.contains(*target_port);
    if (!admitted) return false;
  }

  if (host_pattern == "*") return true;
  if (host_pattern.substr(0, 2) == "*.") {
    const std::string_view domain = host_pattern.substr(2);
    if (!valid_host_name(domain)) return false;
    // The leading dot keeps "badexample.org" from passing as a subdomain of "example.org".
    const std::string suffix = "." + lower(domain);
    return target->host.size() > suffix.size() &&
           target->host.compare(target->host.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  // A "*" anywhere but in the forms above is no valid host character, so such a pattern matches
  // nothing.
  return valid_host_name(host_pattern) && target->host == lower(host_pattern);
}

// Looser than the HTTP matcher, as schemes like mailto have no authority to parse: bytes beyond
// ASCII pass, while spaces and control characters do not.
bool opener_url_pattern_match(std::string_view pattern, std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  const std::size_t url_scheme = scheme_length(url);
  if (url_scheme == 0) return false;
  const std::size_t pattern_scheme = scheme_length(pattern);
  // A pattern without a scheme, such as "*", is held against the whole URL, letter case included.
  if (pattern_scheme == 0) return wildcard_match(pattern, url, false, false);
  // Only the scheme ignores case. "mailto:*" on "MAILTO:a@b" compares the two schemes, then ":*"
  // with ":a@b".
  return iequals(pattern.substr(0, pattern_scheme), url.substr(0, url_scheme)) &&
         wildcard_match(pattern.substr(pattern_scheme), url.substr(url_scheme), false, false);
}

std::optional<std::string> check_fs_scope(const Scope* command_scope, const Scope* global_scope,
                                          const std::string& absolute_path, bool require_literal_leading_dot) {
  // A NUL would cut the path short at the system call, after the check.
  if (!absolute_path.empty() && absolute_path.front() == '/' &&
      absolute_path.find('\0') == std::string::npos) {
    // Matching needs the normalised form, since path_glob_match refuses "." and ".." components;
    // the refusal text below still shows the path as it was given.
    const std::string normalised = normalize_absolute_path(absolute_path);
    if (scope_admits(command_scope, global_scope, "path", [&](const std::string& pattern) {
          return path_glob_match(pattern, normalised, require_literal_leading_dot);
        }))
      return std::nullopt;
  }
  return "forbidden path: " + absolute_path;
}

std::optional<std::string> check_fs_scope(const Admission& admission, const std::string& absolute_path,
                                          bool require_literal_leading_dot) {
  return check_fs_scope(admission.command_scope, admission.global_scope, absolute_path,
                        require_literal_leading_dot);
}

// The lambda carries extra_ports along, because check_url_scope calls its matcher with just the
// pattern and the URL.
std::optional<std::string> check_http_scope(const Scope* command_scope, const Scope* global_scope,
                                            const std::string& url, const PortRanges& extra_ports) {
  return check_url_scope(
      command_scope, global_scope, url,
      [&](std::string_view pattern, std::string_view target) { return http_url_pattern_match(pattern, target, extra_ports); },
      "url not allowed on the configured scope: ");
}

std::optional<std::string> check_http_scope(const Admission& admission, const std::string& url,
                                            const PortRanges& extra_ports) {
  return check_http_scope(admission.command_scope, admission.global_scope, url, extra_ports);
}

std::optional<std::string> check_opener_scope(const Scope* command_scope, const Scope* global_scope,
                                              const std::string& url) {
  return check_url_scope(command_scope, global_scope, url, opener_url_pattern_match, "Not allowed to open url ");
}

std::optional<std::string> check_opener_scope(const Admission& admission, const std::string& url) {
  return check_opener_scope(admission.command_scope, admission.global_scope, url);
}

}  // namespace tamorlink
