/* A window to drag a file from, as a file manager offers one: `drag_file URI` shows a small
 * window at the top left whose whole area offers URI as text/uri-list. When a drag from it ends
 * it prints "drag-end" and, for a drop nobody took, "drag-failed <result>", then quits. */
#include <gtk/gtk.h>
#include <stdio.h>

static const char *offered;

static void on_data_get(GtkWidget *w, GdkDragContext *c, GtkSelectionData *data, guint info, guint time, gpointer p) {
  (void)w, (void)c, (void)info, (void)time, (void)p;
  gchar *uris[] = {(gchar *)offered, NULL};
  gtk_selection_data_set_uris(data, uris);
  printf("data-get\n");
  fflush(stdout);
}

static gboolean on_failed(GtkWidget *w, GdkDragContext *c, GtkDragResult result, gpointer p) {
  (void)w, (void)c, (void)p;
  printf("drag-failed %d\n", (int)result);
  fflush(stdout);
  return TRUE; /* no animation back */
}

static void on_end(GtkWidget *w, GdkDragContext *c, gpointer p) {
  (void)w, (void)c, (void)p;
  printf("drag-end\n");
  fflush(stdout);
  g_timeout_add(200, (GSourceFunc)gtk_main_quit, NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    fprintf(stderr, "usage: drag_file URI\n");
    return 2;
  }
  offered = argv[1];
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget *box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("Dropped.txt"));
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK);
  gtk_drag_source_add_uri_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
