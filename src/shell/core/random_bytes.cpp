#include "shell/core/random_bytes.hpp"

#include <unistd.h>  // getentropy (POSIX)
#if defined(__APPLE__)
#include <sys/random.h>  // where macOS declares getentropy
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace talmire::shell {

std::expected<void, Error> fill_random(std::span<std::byte> out) {
  static constexpr std::size_t kMaxRequest = 256;
  while (!out.empty()) {
    const std::size_t chunk = std::min(out.size(), kMaxRequest);
    if (::getentropy(out.data(), chunk) != 0) {
      return std::unexpected(
          Error{std::string("cannot read the system's random source: ") + std::strerror(errno)});
    }
    out = out.subspan(chunk);
  }
  return {};
}

}  // namespace talmire::shell
