#pragma once
// The one native window and its webview, as the core's WindowOps.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app_context.hpp"
#include "host.hpp"

namespace tamorlink::gtk {

class GtkHost;

class MainWindow final : public WindowOps {
 public:
  // The empty window as the configuration says, in the page's background colour; shown (and sent
  // to the display) when the configuration says so, before WebKit starts.
  static ::GtkWindow* open(const WindowConfig& config);
  // Puts `view` into `window` (from open) and loads the configuration's url.
  static std::unique_ptr<MainWindow> create(GtkHost& host, const WindowConfig& config, ::GtkWindow* window,
                                            WebKitWebView* view);

  std::string label() const override { return label_; }
  std::string title() const override;
  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override;
  bool is_maximized() const override;
  bool is_visible() const override;
  bool is_focused() const override;
  LogicalSize inner_size() const override;
  LogicalSize outer_size() const override;
  double scale_factor() const override;
  void close() override;
  void destroy() override;
  void evaluate_script(const std::string& script) override;

  WebKitWebView* view() const { return view_; }
  ::GtkWindow* widget() const { return window_; }

 private:
  MainWindow(GtkHost& host, std::string label, ::GtkWindow* window, WebKitWebView* view)
      : host_(host), label_(std::move(label)), window_(window), view_(view) {}
  GdkWindowState state() const;

  GtkHost& host_;
  std::string label_;
  ::GtkWindow* window_;
  WebKitWebView* view_;
};

}  // namespace tamorlink::gtk
