/*
 * Runs commands in tests without a real window or main loop. A call goes from Bridge through the
 * router to the command, whose Responder fulfils a promise that the test waits on. Whatever the
 * command asks of the host is recorded instead of done: scripts pile up in a FakeWindow, opened
 * URLs and main-thread jobs in the FakePlatform. Posted jobs run inside run_posted, so a test has
 * to call it before it looks for scripts that such jobs evaluate. The context is built from the
 * real configuration files with the test domains and ports filled in.
 */
#pragma once
// A recording stand-in for the webview layer and an application context built from the
// configuration files of the source tree.
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_context.hpp"
#include "events.hpp"
#include "host.hpp"
#include "invoke.hpp"
#include "router.hpp"
#include "task_pool.hpp"

#ifndef TAMORLINK_TEST_DOMAIN_1
// Used when the build sets no domains. The configuration text and the URLs of the tests both take
// their hosts from these macros, so scopes and requests agree.
#define TAMORLINK_TEST_DOMAIN_1 "tamor-sync.test"
#endif
#ifndef TAMORLINK_TEST_DOMAIN_2
#define TAMORLINK_TEST_DOMAIN_2 "tamorlink.test"
#endif

namespace tamorlink::fakes {

class FakeWindow : public WindowOps {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  std::string title() const override { return title_; }
  void set_fullscreen(bool on) override { fullscreen_ = on; }
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_maximized() const override { return false; }
  bool is_visible() const override { return true; }
  bool is_focused() const override { return false; }
  LogicalSize inner_size() const override { return {1400, 900}; }
  LogicalSize outer_size() const override { return {1400.4, 937.6}; }
  double scale_factor() const override { return 1.5; }
  void close() override { ++close_requests; }
  void destroy() override { ++destroyed; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  std::string title_ = "Tamor|Link";
  bool fullscreen_ = false;
  int close_requests = 0;
  int destroyed = 0;
  std::vector<std::string> scripts;

 private:
  std::string label_;
};

// Posted jobs wait until the test runs them, as the main loop would later.
class FakePlatform : public HostPlatform {
 public:
  FakePlatform() { windows_["main"] = std::make_unique<FakeWindow>("main"); }

  bool post_to_main(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    if (!accepting) return false;
    jobs_.push_back(std::move(job));
    return true;
  }
  bool on_main_thread() const override { return true; }
  WindowOps* window(const std::string& label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::optional<std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }

  std::size_t run_posted() {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      // The jobs are taken out under the lock and run without it, so a job may post again without
      // a deadlock. What it posts waits for the next run_posted and is not in this count.
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
    return jobs.size();
  }
  FakeWindow& add_window(const std::string& label) {
    auto& w = windows_[label];
    // A label already in use gets a fresh window; the old one is destroyed and references to it
    // dangle.
    w = std::make_unique<FakeWindow>(label);
    return *w;
  }
  FakeWindow& main() { return static_cast<FakeWindow&>(*windows_.at("main")); }

  bool accepting = true;
  std::vector<std::string> opened;

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
};

inline std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(TAMORLINK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The configuration text as a test build would embed it: the test domains, and the unprivileged
// ports of the loopback test servers.
inline std::string configured(std::string text, const std::string& test_ports = "1024-65535") {
  const std::pair<std::string, std::string> values[] = {{"@TAMORLINK_HTTP_DOMAIN_1@", TAMORLINK_TEST_DOMAIN_1},
                                                        {"@TAMORLINK_HTTP_DOMAIN_2@", TAMORLINK_TEST_DOMAIN_2},
                                                        {"@TAMORLINK_HTTP_TEST_PORTS@", test_ports}};
  // The search goes on behind the inserted value, so a value that contains its own placeholder
  // cannot loop.
  for (const auto& [from, to] : values)
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
      text.replace(pos, from.size(), to);
  return text;
}

inline AppFolders test_folders() {
  AppFolders f;
  f.home = "/home/crew";
  f.app_data = "/home/crew/.local/share/de.tamor.TamorLink";
  f.app_local_data = "/home/crew/.local/state/de.tamor.TamorLink";
  f.temp = "/tmp/tl-test";
  return f;
}

inline AppContext test_app_context(const AppFolders& folders = test_folders()) {
  return build_app_context_from(configured(read_source_file("config/app.json")),
                                configured(read_source_file("config/permissions.json")), nullptr, folders);
}

struct Answer {
  InvokeResult result;
  std::thread::id thread;
};

// A responder whose answer the test can wait for (task commands answer from the pool).
struct PendingAnswer {
  // Shared with the responder, so a late answer still finds a promise to fulfil after this object
  // is gone. It must be declared before the future, which is taken from it during construction.
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  Responder responder() const {
    return Responder([p = promise](InvokeResult r) { p->set_value({std::move(r), std::this_thread::get_id()}); });
  }
  Answer get() { return future.get(); }
  bool ready() const { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

inline CallOrigin main_origin() { return {"main", "main", true}; }

// Everything a command call needs, wired as the program does.
struct Bridge {
  // The order counts: the router is built from the members above it and is destroyed first, before
  // the pool, events, context and platform it was given.
  FakePlatform platform;
  AppContext app = test_app_context();
  EventHub events{platform};
  TaskPool pool{2};
  CommandRouter router{app, platform, events, pool};

  Bridge() { register_core_commands(router); }

  Answer call(const std::string& command, const json& args = json::object(), CallOrigin origin = main_origin()) {
    PendingAnswer pending;
    router.invoke({command, args, std::move(origin)}, pending.responder());
    // Waits without a time limit, so a command that does not answer hangs the test.
    return pending.get();
  }
};

}  // namespace tamorlink::fakes
