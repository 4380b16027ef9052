// Builds the application context from the compiled-in configuration, as the
// program does at start-up, so that a configuration the client would refuse
// (a setting no backend honours, a bad address or permission) fails the build
// instead of the first launch.

#include <cstdio>

#include "lib/generated_context.hpp"

int main() {
  const auto context = talmire::generate_context();
  if (context) return 0;
  std::fprintf(stderr, "the compiled-in configuration is refused: %s\n",
               context.error().description.c_str());
  return 1;
}
