// A window that offers one file for dragging, as a file manager does, so
// that end-to-end tests can drop a file from another application.
// Usage: talmire-test-drag-source <file>   (window title "drag source")

#include <gtk/gtk.h>

#include <cstdio>

namespace {

bool g_open = true;

void on_destroy(GtkWidget*, gpointer) { g_open = false; }

// The test reads these lines to follow the drag.
void on_drag_begin(GtkDragSource*, GdkDrag*, gpointer) {
  std::printf("drag-begin\n");
  std::fflush(stdout);
}

void on_drag_end(GtkDragSource*, GdkDrag*, gboolean, gpointer) {
  std::printf("drag-end\n");
  std::fflush(stdout);
}

gboolean on_drag_cancel(GtkDragSource*, GdkDrag*, GdkDragCancelReason reason, gpointer) {
  std::printf("drag-cancel %d\n", static_cast<int>(reason));
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  if (gtk_init_check() == FALSE) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  GFile* file = g_file_new_for_path(argv[1]);
  GdkFileList* files = gdk_file_list_new_from_array(&file, 1);
  GdkContentProvider* content = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, files);

  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  GtkWidget* label = gtk_label_new("drag this file");
  gtk_widget_set_hexpand(label, TRUE);
  gtk_widget_set_vexpand(label, TRUE);
  gtk_window_set_child(GTK_WINDOW(window), label);

  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  gtk_drag_source_set_content(source, content);
  g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(source, "drag-cancel", G_CALLBACK(on_drag_cancel), nullptr);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(source));
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(window));

  while (g_open) g_main_context_iteration(nullptr, TRUE);

  g_object_unref(content);
  g_boxed_free(GDK_TYPE_FILE_LIST, files);
  g_object_unref(file);
  return 0;
}
