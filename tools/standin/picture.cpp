/*
 * Paints a vertical two-colour gradient with 2 to 5 shaded discs over it, as packed RGB rows.
 * Colours and discs are drawn from the generator before the pixel loop, which uses no randomness.
 * The order of those draws therefore fixes the picture for a given seed.
 */
#include "standin/picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace talmire::standin {

Picture render_picture(Rng& rng, int width, int height) {
  const auto columns = static_cast<std::size_t>(width);
  Picture picture{width, height,
                  std::vector<std::uint8_t>(columns * static_cast<std::size_t>(height) * 3)};
  std::array<double, 3> top{};
  std::array<double, 3> bottom{};
  for (auto& c : top) c = 40 + rng.unit() * 180;
  for (auto& c : bottom) c = 20 + rng.unit() * 120;
  struct Disc {
    double x, y, r;
    std::array<double, 3> colour;
  };
  std::vector<Disc> discs(static_cast<std::size_t>(rng.between(2, 5)));
  for (auto& d : discs) {
    // Braced initialisers are evaluated left to right, which keeps the draws in a fixed order.
    d = {rng.unit() * width,
         rng.unit() * height,
         (0.1 + rng.unit() * 0.3) * std::min(width, height),
         {rng.unit() * 255, rng.unit() * 255, rng.unit() * 255}};
  }
  for (int y = 0; y < height; ++y) {
    const double t = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      std::array<double, 3> px{};
      for (std::size_t c = 0; c < 3; ++c) px[c] = top[c] * (1 - t) + bottom[c] * t;
      for (const Disc& d : discs) {
        // Distance is in radii, so light falls from 1.0 at the centre towards 0.6 at the rim.
        // Later discs cover earlier ones.
        const double dist = std::hypot(x - d.x, y - d.y) / d.r;
        if (dist < 1) {
          const double light = 0.6 + 0.4 * (1 - dist);
          for (std::size_t c = 0; c < 3; ++c) px[c] = d.colour[c] * light;
        }
      }
      const std::size_t at =
          (static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x)) * 3;
      for (std::size_t c = 0; c < 3; ++c) {
        picture.rgb[at + c] = static_cast<std::uint8_t>(std::clamp(px[c], 0.0, 255.0));
      }
    }
  }
  return picture;
}

}  // namespace talmire::standin
