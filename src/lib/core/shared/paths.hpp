#pragma once
// The application's folders on this platform.
#include <functional>
#include <optional>
#include <string>

namespace tamorlink {

struct AppFolders {
  std::string app_data;        // $APPDATA: $XDG_DATA_HOME/<identifier>
  std::string app_local_data;  // webview data and cookie jar: $XDG_STATE_HOME/<identifier>
  std::string temp;            // $TEMP: $XDG_CACHE_HOME/<identifier>/tmp, private (private_temp.hpp)
  std::string home;

  // From the process environment (XDG variables, HOME, TMPDIR) and the identifier.
  static AppFolders from_environment(const std::string& identifier);

  // The same rules over any source of variables (absent: nullopt).
  using Lookup = std::function<std::optional<std::string>(const std::string& name)>;
  static AppFolders from_lookup(const std::string& identifier, const Lookup& lookup);
};

}  // namespace tamorlink
