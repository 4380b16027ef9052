/*
 * Makes WebP and PNG files of an exact size from small rendered pictures. Each picture is encoded
 * by the real library, then the file is taken apart and filled with noise where a decoder does not
 * need to look. The finished file is decoded once more before it is returned, so a layout the
 * library rejects ends in an exception.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include "standin/makers.hpp"
#include "standin/picture.hpp"

namespace talmire::standin {
namespace {

std::span<const std::byte> as_span(const Bytes& bytes) { return bytes; }

// The encoder and decoder hand out memory of libwebp's own, which must go back through WebPFree.
struct WebPRelease {
  void operator()(std::uint8_t* data) const noexcept { WebPFree(data); }
};

void check_webp(const Bytes& file) {
  int width = 0;
  int height = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::unique_ptr<std::uint8_t, WebPRelease> pixels(
      WebPDecodeRGB(data, file.size(), &width, &height));
  if (!pixels) throw std::runtime_error("made a WebP image that does not decode");
}

// The first call reads only the header, which gives the dimensions; the pixels are decoded by
// png_image_finish_read.
void check_png(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    throw std::runtime_error(std::string("made a PNG image that does not decode: ") +
                             image.message);
  }
  // Set before PNG_IMAGE_SIZE, which computes the buffer from the format and dimensions.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("made a PNG image that does not decode: ") +
                             image.message);
  }
}

// Render metadata of the kind exporters attach: text that compresses well.
std::string xmp_packet(Rng& rng) {
  std::string text =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n<rdf:Description "
      "xmlns:render=\"urn:talmire:render:1\">\n<render:History><rdf:Seq>\n";
  const auto steps = rng.between(12, 30);
  for (std::uint64_t i = 0; i < steps; ++i) {
    text += "<rdf:li><rdf:Description render:action=\"saved\" render:instance=\"iid:" +
            std::to_string(rng.next()) + "\" render:agent=\"talmire render farm\" " +
            "render:changed=\"/\"/></rdf:li>\n";
  }
  text += "</rdf:Seq></render:History>\n</rdf:Description></rdf:RDF></x:xmpmeta>\n";
  // RIFF pads chunks of odd length, so an even text spares the pad byte and keeps the size sums
  // simple.
  if (text.size() % 2 != 0) text += '\n';
  return text;
}

void append_le24(Bytes& out, std::uint32_t value) {
  for (unsigned i = 0; i < 3; ++i)
    out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xffU));
}

}  // namespace

Bytes make_webp(Rng& rng, std::size_t size) {
  const auto side = static_cast<int>(rng.between(48, 112));
  const Picture picture = render_picture(rng, side, side);
  std::uint8_t* encoded = nullptr;
  const std::size_t encoded_size = WebPEncodeRGB(picture.rgb.data(), picture.width, picture.height,
                                                 picture.width * 3, 80, &encoded);
  // Takes ownership before the checks below, so the buffer is freed when they throw.
  const std::unique_ptr<std::uint8_t, WebPRelease> owner(encoded);
  const std::span<const std::byte> riff(reinterpret_cast<const std::byte*>(encoded), encoded_size);
  // A simple lossy file: "RIFF" size "WEBP" "VP8 " size frame [pad].
  if (encoded_size < 20 ||
      std::string_view(reinterpret_cast<const char*>(encoded) + 12, 4) != "VP8 ") {
    throw std::runtime_error("libwebp made no simple lossy file");
  }
  // The frame's length is stored lowest byte first at offset 16. The test for 20 bytes above makes
  // these reads valid.
  const std::size_t frame_bytes =
      std::to_integer<std::size_t>(riff[16]) | std::to_integer<std::size_t>(riff[17]) << 8U |
      std::to_integer<std::size_t>(riff[18]) << 16U | std::to_integer<std::size_t>(riff[19]) << 24U;
  const std::string xmp = xmp_packet(rng);
  // RIFF header, VP8X chunk, VP8 chunk header, XMP chunk.
  const std::size_t overhead = 12 + 18 + 8 + 8 + xmp.size();
  // The even size leaves an even frame chunk, as the overhead is even. The second test keeps the
  // frame's subspan inside the encoded file, and the third leaves at least two bytes for noise.
  if (size % 2 != 0 || 20 + frame_bytes > encoded_size || size < overhead + frame_bytes + 2) {
    throw std::runtime_error("WebP size " + std::to_string(size) + " cannot be made");
  }
  // An extended file: VP8X, the frame, then XMP metadata. The frame's last
  // partition runs to the end of its chunk and the decoder reads only what
  // it needs: the rest of the chunk carries the bulk, as incompressible as
  // lossy image data.
  const std::size_t chunk = size - overhead;
  Bytes file;
  file.reserve(size);
  append(file, "RIFF");
  // A RIFF size leaves out the eight bytes of its own tag and size field.
  append_le32(file, static_cast<std::uint32_t>(size - 8));
  append(file, "WEBPVP8X");
  append_le32(file, 10);
  append(file, std::string_view("\x04\0\0\0", 4));  // flags: XMP metadata present
  // VP8X stores each dimension less one in 24 bits, so a width of 48 is written as 47.
  append_le24(file, static_cast<std::uint32_t>(picture.width - 1));
  append_le24(file, static_cast<std::uint32_t>(picture.height - 1));
  append(file, "VP8 ");
  append_le32(file, static_cast<std::uint32_t>(chunk));
  append(file, riff.subspan(20, frame_bytes));
  // For size 200'000, 3'000 bytes of XMP and a frame of 2'000, the overhead is 3'046, the chunk
  // 196'954 and the noise 194'954.
  append_noise(file, rng, chunk - frame_bytes);
  append(file, "XMP ");
  append_le32(file, static_cast<std::uint32_t>(xmp.size()));
  append(file, xmp);
  check_webp(file);
  return file;
}

Bytes make_png(Rng& rng, std::size_t size) {
  const auto side = static_cast<int>(rng.between(48, 112));
  const Picture picture = render_picture(rng, side, side);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t length = 0;
  // Without a buffer this call only reports the length needed; the second call writes the file.
  if (png_image_write_to_memory(&image, nullptr, &length, 0, picture.rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  Bytes encoded(length);
  if (png_image_write_to_memory(&image, encoded.data(), &length, 0, picture.rgb.data(), 0,
                                nullptr) == 0) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  encoded.resize(length);
  constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
  if (size < encoded.size() + kChunkOverhead) {
    throw std::runtime_error("PNG size " + std::to_string(size) + " cannot be made");
  }
  // A private ancillary chunk ("fiLl") before IEND carries the bulk;
  // decoders skip it.
  const std::size_t iend = encoded.size() - kChunkOverhead;
  Bytes file(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(iend));
  // For size 100'000 and 8'000 encoded bytes the fill is 91'988: 7'988 before IEND, 12 of
  // overhead, the fill and 12 for IEND make 100'000. A fill of zero is allowed and gives an empty
  // chunk.
  const std::size_t fill = size - encoded.size() - kChunkOverhead;
  append_be32(file, static_cast<std::uint32_t>(fill));
  // An offset, not a pointer, since the appends may move the buffer.
  const std::size_t type_at = file.size();
  append(file, "fiLl");
  append_noise(file, rng, fill);
  // A PNG chunk's CRC covers its four type bytes and its data but not the length field.
  const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(file.data() + type_at), fill + 4);
  append_be32(file, static_cast<std::uint32_t>(crc));
  // IEND must be the last chunk, so its twelve bytes are copied back after the filler.
  append(file, as_span(encoded).subspan(iend));
  check_png(file);
  return file;
}

}  // namespace talmire::standin
