#include "paths.hpp"

#include "path_ops.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tamorlink {
namespace {

// Absolute and normalised, so "<folder>/..." patterns match the normalised paths they meet.
std::optional<std::string> absolute_folder(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return lexical_normalize(*value);
}

std::string home_folder(const AppFolders::Lookup& lookup) {
  if (auto home = absolute_folder(lookup("HOME"))) return *home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    if (auto home = absolute_folder(std::string(pw->pw_dir))) return *home;
  }
  throw std::runtime_error("cannot determine the home folder");
}

std::string under(const std::string& base, const std::string& relative) { return join_paths({base, relative}); }

}  // namespace

AppFolders AppFolders::from_lookup(const std::string& identifier, const Lookup& lookup) {
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." || identifier == "..")
    throw std::invalid_argument("the application identifier cannot name a folder: " + identifier);
  AppFolders f;
  f.home = home_folder(lookup);
  // Relative XDG values are invalid and fall back to the defaults.
  const std::string data = absolute_folder(lookup("XDG_DATA_HOME")).value_or(under(f.home, ".local/share"));
  const std::string state = absolute_folder(lookup("XDG_STATE_HOME")).value_or(under(f.home, ".local/state"));
  f.app_data = under(data, identifier);
  f.app_local_data = under(state, identifier);
  // Our own, not the shared system folder: copies there must not be readable by other users.
  // The cache folder rather than the runtime one, which is small and often missing.
  const std::string cache = absolute_folder(lookup("XDG_CACHE_HOME")).value_or(under(f.home, ".cache"));
  f.temp = under(under(cache, identifier), "tmp");
  return f;
}

AppFolders AppFolders::from_environment(const std::string& identifier) {
  return from_lookup(identifier, [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace tamorlink
