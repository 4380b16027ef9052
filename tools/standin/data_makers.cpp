/*
 * Makes three kinds of non-image content from a random generator: a binary glTF model, a gzip
 * stream of keyframes and a file of small records. The model and the records come out at exactly
 * the size asked for, whereas the stream's size is what compression leaves. All of them advance
 * the caller's generator, so the order of calls affects the bytes.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <zlib.h>
#include <nlohmann/json.hpp>

#include "standin/makers.hpp"

namespace talmire::standin {
namespace {

// memcpy takes the float's bit pattern without breaking aliasing rules; append_le32 then fixes the
// byte order.
void append_float(Bytes& out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  append_le32(out, bits);
}

// Vertices on a wavy, slightly rough surface, quantised to 1/65536.
float surface(Rng& rng, std::size_t i, std::size_t axis, double phase) {
  // Vertices run along rows of 181, so i = 181 gives u = 0 and v = 1/180. The grid starts over
  // after 181 * 181 vertices.
  const double u = static_cast<double>(i % 181) / 180.0;
  const double v = static_cast<double>(i / 181 % 181) / 180.0;
  const double value = axis == 0   ? u * 2 - 1
                       : axis == 1 ? std::sin(u * 6.28 + phase) * std::cos(v * 3.14) * 0.5
                                   : v * 2 - 1;
  const double rough = (rng.unit() - 0.5) / 256;
  // A multiple of 1/65536 near this range fits a float exactly, so rounding loses nothing in the
  // cast.
  return static_cast<float>(std::round((value + rough) * 65536) / 65536);
}

struct DeflateEnd {
  void operator()(z_stream* stream) const noexcept { deflateEnd(stream); }
};

}  // namespace

Bytes make_glb(Rng& rng, std::string_view name, std::size_t size) {
  constexpr std::size_t kHeaders = 12 + 8 + 8;  // file header, two chunk headers
  // A multiple of four keeps the binary chunk aligned as GLB requires, since the headers and the
  // JSON room are multiples of four too.
  if (size % 4 != 0 || size < 1024) throw std::runtime_error("GLB size cannot be made");
  const double phase = rng.unit() * 6.28;
  // Leave the JSON chunk room enough; spaces fill what it does not use.
  std::size_t json_room = 640;
  for (;;) {
    const std::size_t bin = size - kHeaders - json_room;
    // For size 1024, bin is 1024 - 28 - 640 = 356, which holds 9 triangles: 27 vertices in 324
    // bytes. The resize below fills the other 32 with zeros.
    const std::size_t count = bin / 36 * 3;  // whole triangles of three float vertices
    Bytes positions;
    positions.reserve(bin);
    // glTF requires the bounds of a POSITION accessor, so they are gathered from the very values
    // written.
    std::array<float, 3> lo{1e9F, 1e9F, 1e9F};
    std::array<float, 3> hi{-1e9F, -1e9F, -1e9F};
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        const float value = surface(rng, i, axis, phase);
        lo[axis] = std::min(lo[axis], value);
        hi[axis] = std::max(hi[axis], value);
        append_float(positions, value);
      }
    }
    positions.resize(bin);  // the buffer may be longer than its one view
    const nlohmann::ordered_json gltf = {
        {"asset", {{"version", "2.0"}, {"generator", "talmire stand-in assets"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}, {"name", std::string(name)}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", count},
           {"type", "VEC3"},
           {"min", lo},
           {"max", hi}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", count * 12}}}},
        {"buffers", {{{"byteLength", bin}}}}};
    std::string json = gltf.dump();
    // The text's length depends on the name and the printed bounds. A retry takes room from the
    // vertices and draws them anew, moving the generator further.
    if (json.size() > json_room) {
      json_room += 256;
      continue;
    }
    // From here the parts add up to `size`, which the file header states in advance.
    json.resize(json_room, ' ');
    Bytes file;
    file.reserve(size);
    append(file, "glTF");
    append_le32(file, 2);
    append_le32(file, static_cast<std::uint32_t>(size));
    append_le32(file, static_cast<std::uint32_t>(json.size()));
    append(file, "JSON");
    append(file, json);
    append_le32(file, static_cast<std::uint32_t>(bin));
    // The explicit length keeps the zero byte that completes the four-byte chunk type.
    append(file, std::string_view("BIN\0", 4));
    append(file, positions);
    return file;
  }
}

Bytes make_gzip_stream(Rng& rng, std::size_t unpacked) {
  // Keyframes: a joint angle and a packed noise sample each; zlib gains
  // little on them, so the stream itself no longer compresses.
  Bytes frames;
  frames.reserve(unpacked);
  const double speed = 0.01 + rng.unit() * 0.05;
  // Only whole frames of eight bytes are written: 100 bytes asked for give 12 frames, or 96 bytes.
  for (std::size_t i = 0; frames.size() + 8 <= unpacked; ++i) {
    append_float(frames,
                 static_cast<float>(std::sin(static_cast<double>(i) * speed) + rng.unit() * 0.01));
    append_noise(frames, rng, 4);
  }
  z_stream stream{};
  // 16 + 15 makes zlib write a gzip header and trailer.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  const std::unique_ptr<z_stream, DeflateEnd> guard(&stream);
  // deflateBound needs the initialised stream; its worst-case size lets one Z_FINISH call
  // complete.
  Bytes out(deflateBound(&stream, static_cast<uLong>(frames.size())));
  stream.next_in = reinterpret_cast<Bytef*>(frames.data());
  stream.avail_in = static_cast<uInt>(frames.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib: deflate failed");
  out.resize(stream.total_out);
  return out;
}

Bytes make_opaque(Rng& rng, std::size_t size) {
  // Records of a 16-bit key, a small count and four noisy bytes.
  Bytes out;
  out.reserve(size);
  // Records take eight bytes. Only the key's low 16 bits are stored, so they restart at zero after
  // 65'536 records.
  for (std::uint32_t key = 0; out.size() < size; ++key) {
    out.push_back(static_cast<std::byte>(key & 0xffU));
    out.push_back(static_cast<std::byte>((key >> 8U) & 0xffU));
    out.push_back(static_cast<std::byte>(rng.between(0, 3)));
    out.push_back(std::byte{0});
    append_noise(out, rng, 4);
  }
  // Cuts the last record when size is no multiple of eight: 20 bytes keep two and a half.
  out.resize(size);
  return out;
}

}  // namespace talmire::standin
