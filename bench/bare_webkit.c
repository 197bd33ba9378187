/* The baseline for the start-up benchmark: one GTK window with one WebKit view and nothing else.
 *
 *   bare_webkit file:///path/to/dist/index.html [--sandbox]
 *
 * The client's build uses base href "/" and absolute paths, which file:// cannot resolve, so the
 * folder of the given file is served from disk through a small scheme of our own
 * (bench://localhost/...) and the page is loaded from there, as the host serves it from its own
 * scheme. The window matches the host's: 1400 x 900, asked for full screen. Timings of the load
 * events go to stderr, in ms since main().
 */
#include <string.h>
#include <webkit2/webkit2.h>

static char *root_dir;
static gint64 started_us;

static const char *mime_for(const char *path) {
  static const char *table[][2] = {
      {".html", "text/html"},       {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},     {".webp", "image/webp"},
      {".ico", "image/x-icon"},     {".woff2", "font/woff2"},   {".woff", "font/woff"},
      {".ttf", "font/ttf"},         {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
  };
  const char *dot = strrchr(path, '.');
  for (gsize i = 0; dot && i < G_N_ELEMENTS(table); i++)
    if (g_ascii_strcasecmp(dot, table[i][0]) == 0) return table[i][1];
  return "application/octet-stream";
}

static void fail(WebKitURISchemeRequest *request, const char *message) {
  GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  char *decoded = g_uri_unescape_string(path && *path ? path : "/", NULL);
  if (!decoded) return fail(request, "bad path");
  /* Canonical form first, so ".." cannot leave the served folder. */
  char *file = g_canonicalize_filename(decoded + (decoded[0] == '/'), root_dir);
  g_free(decoded);
  gboolean inside = g_str_has_prefix(file, root_dir) && file[strlen(root_dir)] == '/';
  /* Client routes are not files: they get the start page, as the host answers them. */
  if (!inside || !g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    g_free(file);
    file = g_build_filename(root_dir, "index.html", NULL);
  }
  gchar *bytes = NULL;
  gsize length = 0;
  if (!g_file_get_contents(file, &bytes, &length, NULL)) {
    g_free(file);
    return fail(request, "not found");
  }
  const char *type = mime_for(file);
  GInputStream *body = g_memory_input_stream_new_from_data(bytes, (gssize)length, g_free);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(body, (gint64)length);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type); /* fetch() reads it from here */
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
  g_free(file);
}

static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer unused) {
  (void)view, (void)unused;
  static const char *names[] = {"started", "redirected", "committed", "finished"};
  g_printerr("bare_webkit: load-%s %.1f ms\n", names[event], (g_get_monotonic_time() - started_us) / 1000.0);
}

int main(int argc, char **argv) {
  started_us = g_get_monotonic_time();
  gtk_init(&argc, &argv);
  char *page = argc > 1 ? g_filename_from_uri(argv[1], NULL, NULL) : NULL;
  if (!page) {
    g_printerr("usage: %s file:///path/to/index.html [--sandbox]\n", argv[0]);
    return 2;
  }
  char *dir = g_path_get_dirname(page);
  root_dir = g_canonicalize_filename(dir, NULL);
  g_free(dir);
  char *start = g_strdup_printf("bench://localhost/%s", strrchr(page, '/') + 1);

  WebKitWebContext *context = webkit_web_context_get_default();
  if (argc > 2 && strcmp(argv[2], "--sandbox") == 0) webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  webkit_web_context_register_uri_scheme(context, "bench", serve, NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare webkit");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_window_fullscreen(GTK_WINDOW(window));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
