#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "lib/generated_context.hpp"
#include "model_pack/commands.hpp"
#include "model_pack/store.hpp"
#include "shell/app/builder.hpp"
#include "shell/context/context_thread.hpp"
#include "shell/core/fatal_report.hpp"
#include "shell/core/thread_check.hpp"
#include "talmire/build_settings.hpp"

namespace talmire {

void run() { run(StartUp{.make_context = &generate_context, .context_thread = {}}); }

// The one place that ends the process (besides a fault of the compiled pack).
void run(StartUp start_up) {
  TALMIRE_REQUIRE_MAIN_THREAD();
  // Read from disk while the window and the engine start, not during the
  // page's first reads.
  static_cast<void>(model_pack::prefetch_builtin_pack());
  auto builder = shell::Builder::default_builder();
  builder.command_handler(&model_pack::handle_command);
  builder.command_cost(&model_pack::command_cost);
  builder.platform_options(
      {.game_host = std::string(build_settings::kGameHost),
       .trusted_certificate_pem = std::string(build_settings::kDevTrustedCertPem),
       .server_silence_limit = start_up.server_silence_limit,
       .cross_origin_isolated = start_up.cross_origin_isolated});

  auto context = shell::context::run_on_context_thread(std::move(start_up.make_context),
                                                       start_up.context_thread);
  if (!context) {
    const std::string report = shell::context::context_failure_report(context.error());
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    std::exit(shell::kFatalExitStatus);
  }

  auto app = std::move(builder).build(std::move(*context));
  if (!app) {
    shell::report_fatal("main", "TALMIRE could not start: " + app.error().description);
    std::exit(shell::kFatalExitStatus);
  }

  // The program's run-event callback does nothing, so no exit is ever prevented.
  const int status = (*app)->run_to_end([](shell::RunEvent& /*event*/) {});
  app->reset();
  std::exit(status);
}

}  // namespace talmire
