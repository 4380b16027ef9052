#include "lib/run.hpp"

#include <string>

#include "lib/generated_context.hpp"
#include "model_pack/commands.hpp"
#include "shell/app/builder.hpp"
#include "shell/app/fatal_report.hpp"
#include "shell/context/context_thread.hpp"
#include "talmire/build_settings.hpp"

namespace talmire {

void run() {
  auto builder = shell::Builder::default_builder();
  builder.command_handler(&model_pack::handle_command);
  builder.platform_options(
      {.game_host = std::string(build_settings::kGameHost),
       .trusted_certificate_pem = std::string(build_settings::kDevTrustedCertPem)});

  auto context = shell::context::create_context_on_thread(&generate_context);

  auto app = std::move(builder).build(std::move(context));
  if (!app) shell::fail_startup("TALMIRE could not start: " + app.error().description);

  // The program's run-event callback does nothing, so no exit is ever prevented.
  shell::Application::run(std::move(*app), [](shell::RunEvent& /*event*/) {});
}

}  // namespace talmire
