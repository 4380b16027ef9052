// The client itself, in a folder of its own whose web-process extension is
// the hostile one (tools/hostile_lane_extension.cpp).

#include "lib/run.hpp"

int main() {
  talmire::run();
  return 0;
}
