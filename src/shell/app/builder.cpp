#include "shell/app/builder.hpp"

#include <utility>

#include "shell/acl/builtin_groups.hpp"
#include "shell/menu/about.hpp"
#include "shell/menu/default_menu.hpp"

namespace talmire::shell {

Builder Builder::default_builder() {
  Builder builder;
  builder.handler_ = [](Invoke& /*invoke*/) { return false; };
  builder.platform_ = [] { return make_default_platform({}); };
  return builder;
}

Builder& Builder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::command_cost(CommandCost cost) {
  cost_ = std::move(cost);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::menu(menu::MenuBar bar) {
  menu_ = std::move(bar);
  return *this;
}

Builder& Builder::enable_default_menu(bool enable) {
  default_menu_ = enable;
  return *this;
}

Builder& Builder::platform(PlatformFactory factory) {
  platform_ = std::move(factory);
  return *this;
}

Builder& Builder::platform_options(PlatformOptions options) {
  platform_ = [options = std::move(options)] { return make_default_platform(options); };
  return *this;
}

std::expected<std::unique_ptr<Application>, Error> Builder::build(AppContext context) {
  std::unique_ptr<Platform> platform = platform_ ? platform_() : nullptr;
  if (!platform) return std::unexpected(Error{"no platform backend"});
  const auto launch = platform->init(context);
  if (!launch) return std::unexpected(launch.error());
  const auto running_name = platform->running_app_name();

  auto app =
      std::make_unique<Application>(Application::Key{}, std::move(context), std::move(platform),
                                    std::move(handler_), std::move(cost_), std::move(setup_));
  // Handed over: nothing of this process will be shown, so nothing is set up.
  if (*launch == Launch::HandedOver) {
    app->handed_over_ = true;
    return app;
  }
  for (const auto& group : acl::builtin_groups()) {
    if (!group.registered) continue;
    if (auto registered = app->register_plugin(group.name); !registered) {
      return std::unexpected(registered.error());
    }
  }
  if (auto registered = app->register_plugin(acl::kChannelGroup); !registered) {
    return std::unexpected(registered.error());
  }

  std::optional<menu::MenuBar> bar = std::move(menu_);
  if (!bar && default_menu_) {
    const auto& ctx = app->context();
    bar = menu::build_default_menu(ctx.package_info.name,
                                   menu::about_data(ctx.package_info, ctx.config.packaging),
                                   running_name);
  }
  if (bar) {
    if (auto installed = app->install_menu(std::move(*bar)); !installed) {
      return std::unexpected(installed.error());
    }
  }
  return app;
}

}  // namespace talmire::shell
