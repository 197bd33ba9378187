// The opener set: URLs and folders go to the desktop's default handler.
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "args.hpp"
#include "command_sets.hpp"
#include "real_path_scope.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

// Percent-encodes everything of an absolute path but unreserved characters and "/".
std::string file_url(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could turn negative,
    // and its shifted value would index outside kHex.
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                       u == '.' || u == '_' || u == '~' || u == '/';
    if (plain) {
      url.push_back(c);
    } else {
      // The high four bits come first, then the low four: a space (0x20) becomes "%20" and the
      // byte 0xC3 becomes "%C3". A character of several bytes gives one such group per byte.
      url.push_back('%');
      url.push_back(kHex[u >> 4]);
      url.push_back(kHex[u & 0x0f]);
    }
  }
  return url;
}

// An empty array passes here and gives an empty vector; the caller has to refuse it.
std::vector<std::string> string_list(const Args& args, const std::string& key) {
  const ArgValue& value = args.required(key);
  if (!value.is_array()) args.fail(key, "invalid type: expected a sequence of paths");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) args.fail(key, "invalid type: expected a sequence of paths");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The folders to show, or the first refusal.
struct Folders {
  std::vector<std::string> urls;
  std::string error;
};

// All or nothing: the first path that is refused or missing returns an error with no URLs,
// dropping those gathered so far, so no folder opens for a partly bad list.
Folders folders_to_reveal(const std::vector<std::string>& paths, const AppFolders& folders) {
  Folders out;
  std::set<std::string> seen;
  for (const auto& path : paths) {
    // Strictly below the data folder, so that the folder shown lies inside it too.
    const ScopedPath scoped = check_real_path_scope({"$APPDATA/**"}, folders, path);
    if (scoped.refusal) return {{}, *scoped.refusal};
    std::error_code error;
    // With the error_code overload a failed lookup does not throw; it counts as not existing.
    if (!std::filesystem::exists(scoped.real_path, error)) return {{}, "cannot reveal " + path + ": it does not exist"};
    const std::string parent = std::filesystem::path(scoped.real_path).parent_path().string();
    // Each parent is listed once, in order of first appearance: a/x, a/y and b/z give the folders
    // a and b, so two items in one folder do not open it twice.
    if (seen.insert(parent).second) out.urls.push_back(file_url(parent));
  }
  return out;
}

}  // namespace

void register_opener_commands(CommandRouter& router) {
  router.add("opener", "open_url", [](const InvokeCall& call, CommandContext& ctx, Responder respond) {
    const Args args(call.args, call.command);
    const std::string url = args.required_string("url");
    const auto with = args.optional_string("with");
    if (const auto refusal = check_opener_scope(ctx.admission, url)) return respond.fail(*refusal);
    // Only the desktop's default handler: a page must not pick a program to run.
    if (with) return respond.fail("opening a URL with a named program is not supported: " + *with);
    if (const auto error = ctx.platform.open_url(url)) return respond.fail(*error);
    respond.ok(nullptr);
  });

  router.add("opener", "reveal_item_in_dir", [](const InvokeCall& call, CommandContext& ctx, Responder respond) {
    const Args args(call.args, call.command);
    const auto paths = string_list(args, "paths");
    if (paths.empty()) return respond.fail("no path to reveal");
    // The file checks run on the pool, away from the calling thread. Paths and folders are copied
    // into the job, but platform is held by reference and must outlive both this job and the one
    // it posts.
    ctx.pool.spawn([paths, folders = ctx.app.folders, &platform = ctx.platform, respond] {
      Folders found = folders_to_reveal(paths, folders);
      if (!found.error.empty()) return respond.fail(found.error);
      const bool posted = platform.post_to_main([urls = std::move(found.urls), &platform, respond] {
        for (const auto& url : urls) {
          // Stops at the first failure, so the call is answered once; folders opened before it
          // stay open.
          if (const auto error = platform.open_url(url)) return respond.fail(*error);
        }
        respond.ok(nullptr);
      });
      // When the post is turned down, the answer has to come from here.
      if (!posted) respond.fail("the program is ending");
    });
  });
}

}  // namespace tamorlink
