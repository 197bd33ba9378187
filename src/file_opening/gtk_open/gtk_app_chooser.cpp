#include "gtk_app_chooser.hpp"

#include <gtk/gtk.h>

#include "../../lib/gtk/edge.hpp"
#include "platform_error.hpp"
#include "private_copy.hpp"

namespace tamorlink::file_opening {
namespace {

constexpr const char kNoNativeWindow[] = "the window has no native handle";

// Lives as long as the dialog; the completion fires once, whichever way the dialog ends.
struct Chooser {
  PickerCompletion completion;
  GFile* file = nullptr;

  void fire(PickerOutcome outcome) {
    if (!completion) return;
    PickerCompletion once = std::move(completion);
    completion = nullptr;
    once(std::move(outcome));
  }
};

PickerOutcome launch(GtkWidget* dialog, GFile* file) {
  GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog));
  if (!app) return false;
  GList files{file, nullptr, nullptr};
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(dialog));
  GError* error = nullptr;
  // The application is started directly with the file, never through a shell.
  const gboolean launched = g_app_info_launch(app, &files, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  g_object_unref(app);
  if (launched) return true;
  std::string text = platform_error_text(error ? error->message : "", error ? static_cast<std::uint32_t>(error->code) : 0);
  g_clear_error(&error);
  return text;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  gtk::at_edge("the application chooser's answer", [&] {
    chooser->fire(response == GTK_RESPONSE_OK ? launch(GTK_WIDGET(dialog), chooser->file) : PickerOutcome(false));
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  gtk::at_edge("the application chooser's end", [&] { chooser->fire(false); });
  g_object_unref(chooser->file);
  delete chooser;
}

}  // namespace

bool GtkOpeningBackend::picker_available() { return gdk_display_get_default() != nullptr; }

Preparation GtkOpeningBackend::prepare(const std::string& app_data, const std::string& checksum,
                                       const std::string& display_name) {
  return prepare_document_for_opening(app_data, checksum, display_name);
}

void GtkOpeningBackend::show_picker(WindowOps& window, std::shared_ptr<PreparedDocument> document,
                                    PickerCompletion completion) {
  auto* parent = static_cast<GtkWindow*>(native_window_ ? native_window_(window) : nullptr);
  const auto* copied = dynamic_cast<const CopiedDocument*>(document.get());
  if (!parent || !copied) {
    completion(std::string(kNoNativeWindow));
    return;
  }
  // The operation keeps the document; the chooser only names its file.
  auto* chooser = new Chooser{std::move(completion), g_file_new_for_path(copied->copy().path().c_str())};
  GtkWidget* dialog =
      gtk_app_chooser_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), chooser->file);
  // The heading is markup; a name may hold "&".
  gchar* heading = g_markup_escape_text(copied->copy().name().c_str(), -1);
  gtk_app_chooser_dialog_set_heading(GTK_APP_CHOOSER_DIALOG(dialog), heading);
  g_free(heading);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), chooser);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), chooser);
  // Shown without a nested loop: the main thread goes on while the user chooses.
  gtk_widget_show(dialog);
}

}  // namespace tamorlink::file_opening
