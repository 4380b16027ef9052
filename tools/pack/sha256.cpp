/*
 * Hashes bytes with OpenSSL and writes the digest as hexadecimal text, and tests whether a text
 * has that same form.
 */
#include "pack/sha256.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <openssl/evp.h>

namespace talmire::pack_tool {

std::string sha256_hex(std::span<const std::byte> data) {
  // Room for the longest digest OpenSSL knows; `length` then says how much was filled.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  hex.reserve(std::size_t{length} * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so 0x3f becomes "3f".
    hex += kHex[digest[i] >> 4U];
    hex += kHex[digest[i] & 0xfU];
  }
  return hex;
}

std::string sha256_hex(std::string_view text) { return sha256_hex(std::as_bytes(std::span(text))); }

// Upper-case digits are refused, so that equal digests are also equal strings.
bool is_digest(std::string_view text) noexcept {
  if (text.size() != 64) return false;
  return std::ranges::all_of(
      text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace talmire::pack_tool
