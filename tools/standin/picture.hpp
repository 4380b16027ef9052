#pragma once
// A small rendered picture (RGB, 8 bits a channel) for the image makers:
// a shaded backdrop and a few lit discs, all from the seed.

#include <cstdint>
#include <vector>

#include "standin/rng.hpp"

namespace talmire::standin {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows of width * 3 bytes
};

[[nodiscard]] Picture render_picture(Rng& rng, int width, int height);

}  // namespace talmire::standin
