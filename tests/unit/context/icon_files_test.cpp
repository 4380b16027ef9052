// The packaging icons named by the configuration exist with their formats.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace talmire {
namespace {

// A file that cannot be opened is recorded as a failure and comes back empty; the size check at
// the start of each test then stops it before any byte is indexed.
std::vector<std::uint8_t> read_icon(const std::string& name) {
  const auto path = std::filesystem::path(TALMIRE_SOURCE_DIR) / "config/icons" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each byte is widened before its shift, so a high first byte does not overflow int. The bytes 00
// 00 00 80 (hex) give 128.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes.at(at)} << 24) | (std::uint32_t{bytes.at(at + 1)} << 16) |
         (std::uint32_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3);
}

TEST(IconFiles, PngIs128By128Rgba) {
  const auto png = read_icon("128x128.png");
  // 8 signature bytes and a 25-byte IHDR chunk make 33, which keeps the fixed indexes below within
  // the file.
  ASSERT_GT(png.size(), 33u);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  // The width follows the signature (8), chunk length (4) and chunk type (4): byte 16. The height
  // is next, at 20.
  EXPECT_EQ(big_endian(png, 16), 128u);
  EXPECT_EQ(big_endian(png, 20), 128u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // RGBA
}

TEST(IconFiles, IcoDirectoryPointsInsideTheFile) {
  const auto ico = read_icon("icon.ico");
  ASSERT_GT(ico.size(), 6u);
  EXPECT_EQ(ico[0] | (ico[1] << 8), 0);
  EXPECT_EQ(ico[2] | (ico[3] << 8), 1);  // icon
  const unsigned count = ico[4] | (ico[5] << 8);
  ASSERT_GE(count, 1u);
  for (unsigned i = 0; i < count; ++i) {
    // A 6-byte header comes before 16-byte entries, so entry 1 starts at byte 22.
    const std::size_t entry = 6 + 16 * i;
    const auto little = [&](std::size_t at) {
      return std::uint32_t{ico.at(at)} | (std::uint32_t{ico.at(at + 1)} << 8) |
             (std::uint32_t{ico.at(at + 2)} << 16) | (std::uint32_t{ico.at(at + 3)} << 24);
    };
    // The image's offset is at 12 and its size at 8; their sum is where the image ends.
    EXPECT_LE(std::size_t{little(entry + 12)} + little(entry + 8), ico.size()) << "entry " << i;
  }
}

TEST(IconFiles, IcnsLengthsAddUp) {
  const auto icns = read_icon("icon.icns");
  ASSERT_GT(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(big_endian(icns, 4), icns.size());
  std::size_t at = 8;
  int entries = 0;
  while (at < icns.size()) {
    const auto length = big_endian(icns, at + 4);
    // The length counts the entry's own 8-byte header. A smaller one is refused here, since a
    // length of 0 would keep the loop in place forever.
    ASSERT_GE(length, 8u);
    at += length;
    ++entries;
  }
  // An entry that runs past the end leaves the loop too, but with a larger offset.
  EXPECT_EQ(at, icns.size());
  EXPECT_GE(entries, 1);
}

}  // namespace
}  // namespace talmire
