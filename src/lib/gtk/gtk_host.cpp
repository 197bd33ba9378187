#include "gtk_host.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app_asset.hpp"
#include "bytes_channel_host.hpp"
#include "call_channel_host.hpp"
#include "edge.hpp"
#include "location_commands.hpp"
#include "drops.hpp"
#include "main_window.hpp"
#include "navigation_policy.hpp"
#include "geoclue_source.hpp"
#include "replay_source.hpp"
#include "opening_permit.hpp"
#include "private_copy.hpp"
#include "page_channel.hpp"
#include "page_watch.hpp"
#include "schemes.hpp"

namespace tamorlink::gtk {
namespace {

constexpr const char* kCloseRequested = "host://close-requested";

std::string random_token() {
  unsigned char bytes[24];
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    std::fprintf(stderr, "unable to read random bytes for the bridge\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Positions come from a replayed file only when a setting names one (tests, the demo), else
// from the desktop's location service.
std::unique_ptr<LocationSource> location_source_from_settings(const std::string& desktop_id) {
  const char* replay = std::getenv("TAMORLINK_POSITION_REPLAY");
  if (!replay || !*replay) return std::make_unique<GeoClueSource>(desktop_id);
  std::fprintf(stderr, "Positions are replayed from %s\n", replay);
  return ReplaySource::from_file(replay);
}

bool is_own_page(const char* uri) {
  const std::string page = uri ? uri : "";
  return page == kOwnOrigin || page.rfind(std::string(kOwnOrigin) + "/", 0) == 0;
}

unsigned worker_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 4 ? 4 : n;
}

// Locale names ("de_CH.UTF-8", "de_CH", "de", "C") as language tags ("de-CH", "de"), in order.
std::vector<std::string> preferred_languages(const char* const* names) {
  std::vector<std::string> out;
  for (; names && *names; ++names) {
    std::string name = *names;
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    for (char& c : name)
      if (c == '_') c = '-';
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  if (out.empty()) out.push_back("en-US");
  return out;
}

// The compositor redraws only what changed. Without it every frame of the running ticker line
// redraws the whole window, which in software GL kept five cores busy and slowed every
// synchronisation that ran beside it.
void enable_damage_compositing(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); i++) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "UseDamagingInformationForCompositing") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
      break;
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

GtkHost::GtkHost(AppContext context)
    : app_(std::move(context)),
      asset_scope_{app_.security.asset_scope_allow, app_.security.asset_scope_deny,
                   app_.plugin_config.value("/fs/requireLiteralLeadingDot"_json_pointer, false)},
      opener_([](WindowOps& window) -> void* {
        auto* main = dynamic_cast<MainWindow*>(&window);
        return main ? main->widget() : nullptr;
      }),
      location_(location_source_from_settings(app_.identity.identifier)),
      events_(*this),
      pool_(worker_count()),
      router_(app_, *this, events_, pool_),
      main_thread_(std::this_thread::get_id()),
      token_(random_token()) {
  // What the location commands cannot tell the page (a full buffer, a failed event) is logged.
  set_location_log_sink([](const std::string& target, const std::string& message) {
    std::fprintf(stderr, "[%s] %s\n", target.c_str(), message.c_str());
  });
  // Copies an earlier run left behind; an opening that starts first sweeps for itself.
  blocking_.spawn([folder = app_.folders.app_data] {
    if (auto permit = file_opening::OpeningPermit::instance().try_take()) file_opening::sweep_private_copies(folder);
  });
}

// The stream's handler emits through this host's events: it ends before they do.
GtkHost::~GtkHost() { shut_down_location(pool_); }

bool GtkHost::post_to_main(std::function<void()> job) {
  if (on_main_thread()) {
    job();
    return true;
  }
  return run_soon(std::move(job));
}

bool GtkHost::run_soon(std::function<void()> job) {
  struct Queued {
    GtkHost* host;
    GSource* source;
    std::function<void()> job;
  };
  std::lock_guard lock(queued_mutex_);
  if (!accepting_ || dropped_) return false;
  GSource* source = g_idle_source_new();
  auto* boxed = new Queued{this, source, std::move(job)};
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, [](gpointer data) -> gboolean {
    auto* queued = static_cast<Queued*>(data);
    {
      std::lock_guard lock(queued->host->queued_mutex_);
      queued->host->queued_.erase(queued->source);
    }
    at_edge("a job on the main thread", [queued] { queued->job(); });
    return G_SOURCE_REMOVE;
  }, boxed, [](gpointer data) { delete static_cast<Queued*>(data); });
  queued_.insert(source);
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the context holds it until it ran or is destroyed
  return true;
}

void GtkHost::drop_queued_jobs() {
  std::set<GSource*> dropped;
  {
    std::lock_guard lock(queued_mutex_);
    dropped_ = true;
    dropped.swap(queued_);
  }
  // Outside the lock: a job's remains may post again (and be refused).
  for (GSource* source : dropped) g_source_destroy(source);
}

WindowOps* GtkHost::window(const std::string& label) {
  return main_ && main_->label() == label ? main_.get() : nullptr;
}

std::optional<std::string> GtkHost::open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = error ? error->message : "unable to open the URL";
  g_clear_error(&error);
  return text;
}


bool GtkHost::request_close() {
  if (events_.has_listener(kCloseRequested, "main")) {
    events_.emit_to("main", kCloseRequested, nullptr);
    return true;  // keep the window
  }
  return false;
}

void GtkHost::page_gone() {
  if (const std::size_t forgotten = events_.forget_page("main"))
    std::fprintf(stderr, "The page is gone: its %zu event listeners are forgotten.\n", forgotten);
}

void GtkHost::main_window_destroyed() {
  main_.reset();
  accepting_ = false;
  gtk_main_quit();
}

void GtkHost::create_context() {
  const std::string webview_dir = app_.folders.app_local_data + "/webview";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (webview_dir + "/data").c_str(), "base-cache-directory", (webview_dir + "/cache").c_str(),
      nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_sandbox_enabled(context_, TRUE);

  // The page sees the desktop's language ("de-CH"), not "C".
  std::vector<std::string> languages = preferred_languages(g_get_language_names());
  std::vector<const char*> language_ptrs;
  for (const std::string& l : languages) language_ptrs.push_back(l.c_str());
  language_ptrs.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context_, language_ptrs.data());

  register_schemes(context_, *this);
  load_web_extension(context_, *this);
  // TAMORLINK_DIRECT_CHANNEL=0 keeps the page on the slower channels (to compare or rule it out).
  if (const char* direct = std::getenv("TAMORLINK_DIRECT_CHANNEL"); !direct || std::string(direct) != "0")
    accept_call_channels(context_, *this);

  content_ = webkit_user_content_manager_new();
  install_page_channel(content_, *this);

  // WebDriver may drive the program only when its test environment asks for it.
  const char* automation = std::getenv("TAMORLINK_AUTOMATION");
  automation_ = automation && std::string(automation) == "1";
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                     gpointer self) {
      at_edge("the start of automation", [&] {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "tamorlink");
        webkit_application_info_set_version(info, 1, 1, 2);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
          auto* host = static_cast<GtkHost*>(self);
          return host->main_ ? host->main_->view() : nullptr;
        }), self);
      });
    }), this);
  }
}

std::string GtkHost::setup_main_window() {
  if (app_.windows.empty()) return "window configuration is missing";
  WindowConfig config = app_.windows.front();
  config.url = kStartPage;  // always the own scheme, whatever the record names
  // The window goes on the screen first; WebKit starting its processes takes a few hundred ms.
  ::GtkWindow* window = MainWindow::open(config);
  create_context();

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, config.user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  enable_damage_compositing(settings);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content_, "settings", settings, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  keep_documents_in_place(view, *this);
  take_drops(view);
  watch_page_life(view, *this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer self) {
    static_cast<GtkHost*>(self)->page_local_ = is_own_page(webkit_web_view_get_uri(v));
  }), this);
  main_ = MainWindow::create(*this, config, window, view);
  return {};
}

}  // namespace tamorlink::gtk
