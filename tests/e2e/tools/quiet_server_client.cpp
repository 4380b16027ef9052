// The client with a limit of a few seconds on a silent game server (the
// build setting's limit is 30 s), for the test of a server that never
// answers. Everything else is the client's own start-up.

#include <chrono>

#include "lib/generated_context.hpp"
#include "lib/run.hpp"

int main() {
  talmire::run(talmire::StartUp{
      .make_context = &talmire::generate_context,
      .context_thread = {},
      .server_silence_limit = std::chrono::seconds(TALMIRE_TEST_SILENCE_LIMIT),
  });
}
