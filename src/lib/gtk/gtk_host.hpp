#pragma once
// The host on GTK/WebKit: the core's HostPlatform, the one web context and the main window.
// The schemes, the page channel and the byte channel plug into it (schemes.hpp,
// page_channel.hpp, bytes_channel_host.hpp).
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <thread>

#include "app_context.hpp"
#include "asset_protocol.hpp"
#include "events.hpp"
#include "gtk_app_chooser.hpp"
#include "host.hpp"
#include "location_source.hpp"
#include "router.hpp"
#include "task_pool.hpp"

namespace tamorlink::gtk {

class MainWindow;

inline constexpr const char* kOwnScheme = "tamorlink";
inline constexpr const char* kAssetScheme = "asset";
inline constexpr const char* kOwnOrigin = "tamorlink://localhost";
inline constexpr const char* kAssetOrigin = "asset://localhost";
inline constexpr const char* kStartPage = "tamorlink://localhost/";

class GtkHost final : public HostPlatform {
 public:
  explicit GtkHost(AppContext context);
  ~GtkHost() override;

  bool post_to_main(std::function<void()> job) override;
  // Queues the job on the main loop from any thread, the main thread too: from inside a signal
  // of WebKit's, for what must not run under it.
  bool run_soon(std::function<void()> job);
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  WindowOps* window(const std::string& label) override;
  std::optional<std::string> open_url(const std::string& url) override;
  DocumentOpener document_opener() override { return {&opener_, &blocking_}; }
  LocationSource* location_source() override { return location_.get(); }

  CommandRouter& router() { return router_; }
  EventHub& events() { return events_; }
  const AppContext& app() const { return app_; }
  const AssetScope& asset_scope() const { return asset_scope_; }
  // The secret the page script and the web extension present with every call.
  const std::string& token() const { return token_; }
  // The main view shows one of our own pages (own scheme, top frame). Any thread.
  bool page_is_local() const { return page_local_; }
  // Who a call from the main window's page is. Any thread.
  CallOrigin main_origin() const { return {"main", "main", page_local_, {}, events_.page("main")}; }

  // A close request from the window manager or the page: the page decides when it listens.
  bool request_close();
  // The web context, the page channel and the main window; an error text or "".
  std::string setup_main_window();
  // The main view's page is gone (replaced, or its web process ended): what it left goes too.
  void page_gone();
  // The main window is gone: no more jobs for the loop, which ends.
  void main_window_destroyed();
  // What the program exits with: 0 unless the host closed the window for a failure.
  int exit_status() const { return exit_status_; }
  void set_exit_status(int status) { exit_status_ = status; }
  // After the loop: jobs still queued are dropped unrun, so whoever waits on one learns it
  // from their side instead of waiting for ever.
  void drop_queued_jobs();

 private:
  void create_context();

  AppContext app_;
  // Fixed for the run: built once, not per document request.
  const AssetScope asset_scope_;
  // Declared before the task pool: tasks still queued at the end may hand work to these.
  file_opening::GtkOpeningBackend opener_;
  TaskPool blocking_{2};
  std::unique_ptr<LocationSource> location_;
  EventHub events_;
  TaskPool pool_;
  CommandRouter router_;
  std::thread::id main_thread_;
  std::atomic<bool> accepting_{true};
  std::mutex queued_mutex_;
  std::set<GSource*> queued_;  // posted from other threads, not yet run
  bool dropped_ = false;
  // Follows the view's address, so calls handled off the main thread can ask too.
  std::atomic<bool> page_local_{false};
  const std::string token_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::unique_ptr<MainWindow> main_;
  bool automation_ = false;
  int exit_status_ = 0;
};

}  // namespace tamorlink::gtk
