#pragma once
// Makers of stand-in assets, each real of its kind where that is cheap:
// images decode, modules parse, models have a valid container, streams
// inflate. Large files get their bulk from filler the format ignores or
// accepts, so that making them costs little.

#include <cstddef>
#include <string_view>

#include "standin/bytes.hpp"
#include "standin/rng.hpp"

namespace talmire::standin {

// A lossy WebP image of exactly `size` bytes (even).
[[nodiscard]] Bytes make_webp(Rng& rng, std::size_t size);
// A PNG image of exactly `size` bytes; its filler chunk does not compress.
[[nodiscard]] Bytes make_png(Rng& rng, std::size_t size);
// A JavaScript module of exactly `size` bytes.
[[nodiscard]] Bytes make_js_module(Rng& rng, std::string_view name, std::size_t size);
// A glTF 2.0 model in the GLB container of exactly `size` bytes (a multiple of 4).
[[nodiscard]] Bytes make_glb(Rng& rng, std::string_view name, std::size_t size);
// A gzip stream of about `unpacked` bytes of keyframe data.
[[nodiscard]] Bytes make_gzip_stream(Rng& rng, std::size_t unpacked);
// Opaque table data of exactly `size` bytes.
[[nodiscard]] Bytes make_opaque(Rng& rng, std::size_t size);

}  // namespace talmire::standin
