// The client as a build with TALMIRE_CROSS_ORIGIN_ISOLATED on makes it (a
// game server that isolates its pages), for the tests of such a build in
// the dev build folder. Everything else is the client's own start-up.

#include "lib/generated_context.hpp"
#include "lib/run.hpp"

int main() {
  talmire::run(talmire::StartUp{
      .make_context = &talmire::generate_context,
      .context_thread = {},
      .cross_origin_isolated = true,
  });
}
