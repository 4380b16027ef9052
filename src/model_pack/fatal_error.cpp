#include "model_pack/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>

namespace talmire::model_pack {

void fatal_internal_error(std::string_view report) noexcept {
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // Other threads may be mid-read: leave without running static destructors.
  std::_Exit(kFatalExitStatus);
}

}  // namespace talmire::model_pack
