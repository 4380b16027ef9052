#include "shell/platform/gtk/menu/app_menu.hpp"

#include <webkit/webkit.h>

#include <algorithm>
#include <map>
#include <string>

#include "shell/menu/about.hpp"
#include "shell/menu/labels.hpp"
#include "shell/platform/gtk/glib/signal.hpp"
#include "shell/platform/gtk/menu/key_equivalents.hpp"
#include "shell/platform/gtk/window/main_window.hpp"

namespace talmire::shell::gtk {
namespace {

using menu::StandardAction;

// A stored label in GTK's form: "_" before each marked character, and a
// literal "_" doubled ("C&lose" -> "C_lose", "A && B_C" -> "A & B__C").
std::string gtk_label(std::string_view stored) {
  const auto parts = menu::split_label(stored);
  std::string out;
  out.reserve(parts.text.size() + parts.mnemonics.size() + 2);
  auto mark = parts.mnemonics.begin();
  for (std::size_t i = 0; i < parts.text.size(); ++i) {
    if (mark != parts.mnemonics.end() && *mark == i) {
      out += '_';
      ++mark;
    }
    if (parts.text[i] == '_') out += '_';
    out += parts.text[i];
  }
  return out;
}

// Items of one submenu as GTK expects them: separators split sections.
class MenuBuilder {
 public:
  // Fills `out` with `items`; records each action and its accelerators.
  std::expected<void, Error> fill(GMenu* out, const std::vector<menu::Item>& items) {
    auto section = adopt(g_menu_new());
    bool section_used = false;
    auto close_section = [&] {
      if (section_used) g_menu_append_section(out, nullptr, G_MENU_MODEL(section.get()));
      section = adopt(g_menu_new());
      section_used = false;
    };
    for (const auto& item : items) {
      if (std::holds_alternative<menu::Separator>(item)) {
        close_section();
      } else if (const auto* action = std::get_if<menu::ActionItem>(&item)) {
        auto accels = gtk_accelerators(*action);
        if (!accels) return std::unexpected(accels.error());
        const std::string detailed = "app." + std::string(action_name(action->action));
        auto entry = adopt(g_menu_item_new(gtk_label(action->label).c_str(), detailed.c_str()));
        // Shown beside the item only: the window runs the keys, after the page.
        if (!accels->empty()) {
          g_menu_item_set_attribute(entry.get(), "accel", "s", accels->front().c_str());
        }
        g_menu_append_item(section.get(), entry.get());
        auto& known = accels_[detailed];
        for (auto& accel : *accels) {
          if (std::ranges::find(known, accel) == known.end()) known.push_back(std::move(accel));
        }
        used_.push_back(action->action);
        section_used = true;
      } else {
        const auto& sub = std::get<menu::Submenu>(item);
        auto model = adopt(g_menu_new());
        if (auto filled = fill(model.get(), sub.items); !filled) return filled;
        g_menu_append_submenu(section.get(), gtk_label(sub.title).c_str(),
                              G_MENU_MODEL(model.get()));
        section_used = true;
      }
    }
    close_section();
    return {};
  }

  [[nodiscard]] const std::map<std::string, std::vector<std::string>>& accels() const {
    return accels_;
  }
  [[nodiscard]] const std::vector<StandardAction>& used() const { return used_; }

 private:
  std::map<std::string, std::vector<std::string>> accels_;
  std::vector<StandardAction> used_;
};

GtkWindow* active_window(GtkApplication* app) { return gtk_application_get_active_window(app); }

// The web view that editing commands go to: the one holding the keyboard
// focus in the active window, else that window's own web view.
WebKitWebView* focused_web_view(GtkApplication* app) {
  GtkWindow* window = active_window(app);
  if (window == nullptr) return nullptr;
  for (GtkWidget* w = gtk_window_get_focus(window); w != nullptr; w = gtk_widget_get_parent(w)) {
    if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
  }
  return web_view_of(window);
}

const char* editing_command(StandardAction action) {
  switch (action) {
    case StandardAction::Undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case StandardAction::Redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    case StandardAction::Cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case StandardAction::Copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case StandardAction::Paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardAction::SelectAll:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

}  // namespace

std::string_view action_name(StandardAction action) {
  switch (action) {
    case StandardAction::About:
      return "about";
    case StandardAction::Hide:
      return "hide";
    case StandardAction::HideOthers:
      return "hide-others";
    case StandardAction::Quit:
      return "quit";
    case StandardAction::CloseWindow:
      return "close-window";
    case StandardAction::Undo:
      return "undo";
    case StandardAction::Redo:
      return "redo";
    case StandardAction::Cut:
      return "cut";
    case StandardAction::Copy:
      return "copy";
    case StandardAction::Paste:
      return "paste";
    case StandardAction::SelectAll:
      return "select-all";
    case StandardAction::ToggleFullScreen:
      return "toggle-fullscreen";
    case StandardAction::Minimize:
      return "minimize";
    case StandardAction::Zoom:
      return "zoom";
  }
  return "unknown";
}

std::expected<std::unique_ptr<AppMenu>, Error> AppMenu::install(GtkApplication* app,
                                                                const menu::MenuBar& bar,
                                                                GdkTexture* about_logo,
                                                                std::function<void()> quit) {
  auto menu = std::make_unique<AppMenu>(Key{}, app, bar.about, about_logo, std::move(quit));
  if (auto installed = menu::install_menu_bar(bar, *menu); !installed)
    return std::unexpected(installed.error());
  return menu;
}

std::expected<void, Error> AppMenu::set_main_menu(const menu::MenuBar& bar) {
  MenuBuilder builder;
  auto menubar = adopt(g_menu_new());
  for (const auto& submenu : bar.submenus) {
    auto model = adopt(g_menu_new());
    if (auto filled = builder.fill(model.get(), submenu.items); !filled) return filled;
    g_menu_append_submenu(menubar.get(), gtk_label(submenu.title).c_str(),
                          G_MENU_MODEL(model.get()));
  }

  for (const auto action : builder.used()) add_action(action);
  // Not the application's accelerators: GTK runs those before the page
  // sees the key. Each window runs these once the page has left the key.
  keys_.clear();
  for (const auto& [detailed, accels] : builder.accels()) {
    for (const auto& accel : accels)
      keys_.push_back(MenuKey{accel, detailed, kept_from_page(accel)});
  }
  gtk_application_set_menubar(app_, G_MENU_MODEL(menubar.get()));
  return {};
}

// GTK lists no windows in a menu and has no help search to attach.
std::expected<void, Error> AppMenu::set_windows_menu(const menu::Submenu& /*submenu*/) {
  return {};
}
std::expected<void, Error> AppMenu::set_help_menu(const menu::Submenu& /*submenu*/) { return {}; }

AppMenu::AppMenu(Key, GtkApplication* app, const menu::AboutData& about, GdkTexture* about_logo,
                 std::function<void()> quit)
    : app_(app), about_(menu::about_panel_options(about), about_logo), quit_(std::move(quit)) {}

AppMenu::~AppMenu() {
  // Our reference is the last one once the application lets go, so no
  // handler can run after this.
  for (const auto& action : actions_) {
    g_action_map_remove_action(G_ACTION_MAP(app_), g_action_get_name(G_ACTION(action.get())));
  }
}

void AppMenu::add_action(StandardAction action) {
  const std::string name(action_name(action));
  if (g_action_map_lookup_action(G_ACTION_MAP(app_), name.c_str()) != nullptr) return;
  auto simple = adopt(g_simple_action_new(name.c_str(), nullptr));
  bindings_.push_back(std::make_unique<Binding>(Binding{this, action}));
  connect_signal<&AppMenu::on_activate>(simple.get(), "activate", bindings_.back().get());
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(simple.get()));
  actions_.push_back(std::move(simple));
}

void AppMenu::on_activate(GSimpleAction*, GVariant*, gpointer binding) {
  const auto* b = static_cast<Binding*>(binding);
  b->owner->perform(b->action);
}

void AppMenu::perform(StandardAction action) {
  GtkWindow* window = active_window(app_);
  switch (action) {
    case StandardAction::About:
      about_.present(window);
      return;
    case StandardAction::Quit:
      if (quit_) quit_();
      return;
    case StandardAction::HideOthers:
      // Other applications' windows are not ours to hide here.
      return;
    case StandardAction::Hide:
    case StandardAction::Minimize:
      if (window != nullptr) gtk_window_minimize(window);
      return;
    case StandardAction::CloseWindow:
      if (window != nullptr) gtk_window_close(window);
      return;
    case StandardAction::Zoom:
      if (window != nullptr) {
        if (gtk_window_is_maximized(window)) {
          gtk_window_unmaximize(window);
        } else {
          gtk_window_maximize(window);
        }
      }
      return;
    case StandardAction::ToggleFullScreen:
      if (window != nullptr) {
        if (gtk_window_is_fullscreen(window)) {
          gtk_window_unfullscreen(window);
        } else {
          gtk_window_fullscreen(window);
        }
      }
      return;
    case StandardAction::Undo:
    case StandardAction::Redo:
    case StandardAction::Cut:
    case StandardAction::Copy:
    case StandardAction::Paste:
    case StandardAction::SelectAll:
      if (WebKitWebView* view = focused_web_view(app_)) {
        webkit_web_view_execute_editing_command(view, editing_command(action));
      }
      return;
  }
}

}  // namespace talmire::shell::gtk
