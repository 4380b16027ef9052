#include "shell/platform/gtk/window/content_size.hpp"

namespace talmire::shell::gtk {
namespace {

int minimum_height(GtkWidget* widget, int width) {
  int minimum = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &minimum, nullptr, nullptr, nullptr);
  return minimum;
}

}  // namespace

void fit_window_to_content(GtkWindow* window, GtkWidget* content, int width, int height) {
  gtk_widget_realize(GTK_WIDGET(window));
  // Whatever the window stacks above and below the content (menu bar, title
  // bar) is the difference between their minimum heights at that width.
  const int around = minimum_height(GTK_WIDGET(window), width) - minimum_height(content, width);
  gtk_window_set_default_size(window, width, height + (around > 0 ? around : 0));
}

}  // namespace talmire::shell::gtk
