// Start-up of the GTK/WebKit host: the configuration, then, once the event loop runs, the main
// window and the command sets. Everything it decides is in the platform-free core.
#include "host_app.hpp"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app_context.hpp"
#include "call_channel_host.hpp"
#include "command_sets.hpp"
#include "core_commands.hpp"
#include "edge.hpp"
#include "gtk_host.hpp"
#include "private_temp.hpp"
#include "render_node.hpp"

namespace tamorlink {
namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Builds the configuration on a thread of its own with an 8 MiB stack.
AppContext build_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> context;
    std::string error;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, [](void* data) -> void* {
    auto* j = static_cast<Job*>(data);
    pthread_setname_np(pthread_self(), "app-context-gen");
    try {
      j->context.emplace(build_app_context());
    } catch (const std::exception& e) {
      j->error = e.what();
    } catch (...) {
      j->error = "unknown error";
    }
    return nullptr;
  }, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", job.error.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

int run() {
  // The web process paints its tiles where it composites them instead of on painting threads of
  // their own: each of those threads kept graphics caches of its own, some 150 MiB more after a few
  // pages under software GL, for no faster first page. An explicit setting wins. Set before any
  // thread starts, as the environment is not safe to change beside readers.
  g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
  // Without a GPU render node the DMA-BUF renderer composites on software GL: some 100 MiB and
  // half the web process's CPU more than WebKit's own renderer. A machine with one keeps it.
  if (!has_render_node(kRenderNodeFolder)) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // The script engine spaces its collections by the machine's memory: on a big machine it lets
  // its heap grow to a multiple of its size first, and the pages left behind stay in memory until
  // then, as their elements go only with the script objects that reached them. Sized as for a
  // small machine it collects after about a quarter more. Only the collector's pacing reads it.
  g_setenv("JSC_forceRAMSize", "268435456", FALSE);
  AppContext context = build_context_on_big_stack();
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running the application: cannot open the display");
  try {
    prepare_private_temp(context.folders.temp);
  } catch (const std::exception& e) {
    // The program still runs; only what needs the temporary folder fails.
    std::fprintf(stderr, "%s\n", e.what());
  }
  auto host = std::make_unique<gtk::GtkHost>(std::move(context));

  // The setup hook runs once the event loop is ready. The window and the page's load come first,
  // the commands right after, in the same turn of the loop: every page call reaches the host
  // through the loop (script and user messages, scheme requests, the call socket handed out on a
  // user message), so none can arrive before they are all registered, and WebKit starts its
  // processes meanwhile.
  g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
    auto* h = static_cast<gtk::GtkHost*>(data);
    const std::string error = gtk::at_edge("the setup hook", [h] { return h->setup_main_window(); },
                                           [] { return std::string("the window could not be built"); });
    if (!error.empty()) fatal("Failed to setup app: error encountered during setup hook: " + error);
    register_core_commands(h->router());
    CommandSetOptions set_options;
    // Only a test run may show the program power supplies of its own.
    if (const char* automation = std::getenv("TAMORLINK_AUTOMATION"); automation && std::string(automation) == "1") {
      if (const char* root = std::getenv("TAMORLINK_TEST_SYSFS_ROOT"); root && *root) set_options.sysfs_root = root;
    }
    register_command_sets(h->router(), set_options);
    start_command_sets(h->app());
    return G_SOURCE_REMOVE;
  }, host.get(), nullptr);
  gtk_main();
  gtk::close_call_channels();
  host->drop_queued_jobs();
  shutdown_command_sets(host->app());
  return host->exit_status();
}

}  // namespace tamorlink
