#include "lib/run.hpp"

int main() {
  talmire::run();
  return 0;
}
