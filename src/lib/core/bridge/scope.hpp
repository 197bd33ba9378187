#pragma once
// Matchers for the path and URL patterns of the permission scopes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acl.hpp"
#include "path_ops.hpp"

namespace tamorlink {

// "*" any run of characters; with any_char, "?" any one character; with escapes, a backslash
// makes the next character literal. The building block of the label, path and opener matchers.
bool wildcard_match(std::string_view pattern, std::string_view text, bool any_char, bool escapes);

// Glob over an absolute, normalised path: "*" within one level, "**" any number of levels
// (also none), "?" one character other than a separator. With literal_leading_dot false,
// wildcards also match names starting with ".". A trailing "/**" matches only what lies
// below the folder, not the folder itself; a backslash makes the next character literal.
// A path that is not absolute and normalised matches nothing.
bool path_glob_match(std::string_view pattern, std::string_view path, bool require_literal_leading_dot = false);

// Ports a build admits beside a scheme's default one: "8443,32768-60999". Test and demo builds
// name the ports of their loopback servers; a production build names none.
class PortRanges {
 public:
  // nullopt when the text is not a comma list of ports and ranges (1-65535); "" is none.
  static std::optional<PortRanges> parse(std::string_view text);
  bool contains(unsigned port) const;
  bool empty() const { return ranges_.empty(); }

 private:
  std::vector<std::pair<unsigned, unsigned>> ranges_;
};

// HTTP scope pattern such as "https://*.example.org": https only, any subdomain depth,
// the bare domain not admitted, any path, query and fragment. A pattern without a port admits
// the scheme's default port and the build's extra ports; ":8443" names one port, ":*" any.
// URLs that are not clean (characters outside the URL syntax, a malformed authority) match nothing.
bool http_url_pattern_match(std::string_view pattern, std::string_view url, const PortRanges& extra_ports = {});

// Opener pattern such as "mailto:*": "*" matches any rest of the URL.
bool opener_url_pattern_match(std::string_view pattern, std::string_view url);

// Scope checks of the command sets, over the two scopes an admitted call receives (either may
// be null). Admitted when an allow entry of either scope matches and no deny entry of either
// does. nullopt when admitted, otherwise the refusal text.

// Path: absolute (a relative one is refused), normalised here before matching.
// Refusal: "forbidden path: " + path.
std::optional<std::string> check_fs_scope(const Scope* command_scope, const Scope* global_scope,
                                          const std::string& absolute_path, bool require_literal_leading_dot);
std::optional<std::string> check_fs_scope(const Admission& admission, const std::string& absolute_path,
                                          bool require_literal_leading_dot);

// Refusal: "url not allowed on the configured scope: " + url.
std::optional<std::string> check_http_scope(const Scope* command_scope, const Scope* global_scope,
                                            const std::string& url, const PortRanges& extra_ports = {});
std::optional<std::string> check_http_scope(const Admission& admission, const std::string& url,
                                            const PortRanges& extra_ports = {});

// Refusal: "Not allowed to open url " + url.
std::optional<std::string> check_opener_scope(const Scope* command_scope, const Scope* global_scope,
                                              const std::string& url);
std::optional<std::string> check_opener_scope(const Admission& admission, const std::string& url);

}  // namespace tamorlink
