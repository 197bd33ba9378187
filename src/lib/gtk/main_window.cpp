#include "main_window.hpp"

#include "edge.hpp"
#include "gtk_host.hpp"

namespace tamorlink::gtk {
namespace {

// The start page's background: white, or the dark palette's background when the desktop asks
// for dark (the page follows the same setting). Window and view start in it, so the window
// shows neither the toolkit's grey nor a white flash before the first page is drawn.
constexpr const char* kLightBackground = "#ffffff";
constexpr const char* kDarkBackground = "#121212";

bool desktop_prefers_dark() {
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
               nullptr);
  const char* forced = g_getenv("GTK_THEME");  // "Adwaita:dark" wins over the settings
  const bool dark = prefer_dark || (theme && g_str_has_suffix(theme, "-dark")) || (forced && g_str_has_suffix(forced, ":dark"));
  g_free(theme);
  return dark;
}

const char* page_background() { return desktop_prefers_dark() ? kDarkBackground : kLightBackground; }

}  // namespace

::GtkWindow* MainWindow::open(const WindowConfig& config) {
  ::GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(config.min_width);
  hints.min_height = static_cast<int>(config.min_height);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_accept_focus(window, config.focus);
  const char* colour = page_background();
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window { background-color: ") + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.maximized) gtk_window_maximize(window);
  if (!config.visible) return window;
  // The loop does not turn until WebKit has started its processes, so the toolkit cannot draw the
  // window yet: the display server fills it with the page's background instead of black.
  gtk_widget_realize(GTK_WIDGET(window));
  GdkRGBA rgba;
  gdk_rgba_parse(&rgba, colour);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(GTK_WIDGET(window)), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(GTK_WIDGET(window));
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));
  return window;
}

std::unique_ptr<MainWindow> MainWindow::create(GtkHost& host, const WindowConfig& config, ::GtkWindow* window,
                                               WebKitWebView* view) {
  GdkRGBA rgba;
  gdk_rgba_parse(&rgba, page_background());
  webkit_web_view_set_background_color(view, &rgba);
  std::unique_ptr<MainWindow> main(new MainWindow(host, config.label, window, view));

  if (!config.zoom_hotkeys) {
    // Keyboard and wheel zoom stay off: the page keeps its own scale.
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
      if (webkit_web_view_get_zoom_level(v) != 1.0) webkit_web_view_set_zoom_level(v, 1.0);
    }), nullptr);
  }
  // The screen wake lock is granted to our own page.
  g_signal_connect(view, "query-permission-state", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionStateQuery* query,
                                                                  gpointer) -> gboolean {
    if (g_strcmp0(webkit_permission_state_query_get_name(query), "screen-wake-lock") == 0) {
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      return TRUE;
    }
    return FALSE;
  }), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    return at_edge("a close request", [self]() -> gboolean { return static_cast<GtkHost*>(self)->request_close(); },
                   []() -> gboolean { return FALSE; });
  }), &host);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
    at_edge("the end of the window", [self] { static_cast<GtkHost*>(self)->main_window_destroyed(); });
  }), &host);

  // Loaded before the view is in the window: a page that starts in a shown window first sets up
  // its drawing, which put its request some 80 ms later.
  webkit_web_view_load_uri(view, config.url.c_str());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window));
  return main;
}

std::string MainWindow::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}

void MainWindow::set_fullscreen(bool on) { on ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_); }
bool MainWindow::is_fullscreen() const { return state() & GDK_WINDOW_STATE_FULLSCREEN; }
bool MainWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_focused() const { return gtk_window_is_active(window_); }

LogicalSize MainWindow::inner_size() const {
  const double scale = scale_factor();
  return {gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale,
          gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale};
}

LogicalSize MainWindow::outer_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  const double scale = scale_factor();
  return {w * scale, h * scale};
}

double MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

void MainWindow::close() {
  if (!host_.request_close()) destroy();
}

void MainWindow::destroy() { gtk_widget_destroy(GTK_WIDGET(window_)); }

void MainWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

GdkWindowState MainWindow::state() const {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
  return w ? gdk_window_get_state(w) : GdkWindowState(0);
}

}  // namespace tamorlink::gtk
