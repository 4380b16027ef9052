#include "shell/url/host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "shell/url/ascii.hpp"

namespace talmire::shell::url {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters that never stand in a host.
bool is_forbidden_host_char(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// ... and, in a domain, neither control characters nor "%".
bool is_forbidden_domain_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_char(c) || byte < 0x20 || byte == 0x7F || c == '%';
}

// "%XX" becomes the byte 0xXX; a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, octal ("0" prefix) or hexadecimal
// ("0x" prefix). Values beyond 2^32 saturate there (they fail anyway).
constexpr std::uint64_t kIpv4Overflow = std::uint64_t{1} << 32U;

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > kIpv4Overflow) value = kIpv4Overflow;
  }
  return value;
}

// Whether a domain is meant as an IPv4 address: its last label (a single
// trailing dot ignored) is a number.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::ranges::all_of(last, is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::string, Error> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  const auto fail = [&] {
    return std::unexpected(Error{"not an IPv4 address: " + std::string(domain)});
  };
  if (parts.size() > 4) return fail();
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return fail();
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail();
  }
  const std::uint64_t last_limit = std::uint64_t{1} << (8U * (5 - numbers.size()));
  if (numbers.back() >= last_limit) return fail();
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8U * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> static_cast<unsigned>(shift)) & 0xFFU);
    if (shift != 0) out += '.';
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  const auto c = [&]() -> char { return at < input.size() ? input[at] : '\0'; };
  if (input.empty()) return std::nullopt;
  if (c() == ':') {
    if (input.size() < 2 || input[1] != ':') return std::nullopt;
    at += 2;
    ++piece;
    compress = piece;
  }
  while (at < input.size()) {
    if (piece == 8) return std::nullopt;
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at < input.size() && hex_value(c()) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(c()));
      ++at;
      ++length;
    }
    if (at < input.size() && c() == '.') {
      // An IPv4 address in the last 32 bits.
      if (length == 0) return std::nullopt;
      at -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at < input.size()) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++at;
          } else {
            return std::nullopt;
          }
        }
        if (at >= input.size() || !is_ascii_digit(c())) return std::nullopt;
        while (at < input.size() && is_ascii_digit(c())) {
          const auto digit = static_cast<unsigned>(c() - '0');
          if (!part) {
            part = digit;
          } else if (*part == 0) {
            return std::nullopt;  // a leading zero
          } else {
            part = *part * 10 + digit;
          }
          if (*part > 255) return std::nullopt;
          ++at;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100U + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at < input.size() && c() == ':') {
      ++at;
      if (at >= input.size()) return std::nullopt;
    } else if (at < input.size()) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces
// is written "::".
std::string serialize_ipv6(const Ipv6& address) {
  std::optional<std::size_t> compress;
  std::size_t best = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "[";
  bool skipping_zeros = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (skipping_zeros && address[i] == 0) continue;
    skipping_zeros = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      skipping_zeros = true;
      continue;
    }
    std::string piece = address[i] == 0 ? "0" : "";
    for (unsigned value = address[i]; value != 0; value /= 16) {
      piece.insert(piece.begin(), kHex[value % 16]);
    }
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// The host of a scheme without special meaning: kept as written, with
// control characters and anything beyond ASCII percent-encoded.
std::expected<std::string, Error> parse_opaque_host(std::string_view input) {
  std::string out;
  for (const char c : input) {
    if (c != '%' && is_forbidden_host_char(c)) {
      return std::unexpected(Error{"forbidden character in host " + std::string(input)});
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      static constexpr std::string_view kHex = "0123456789ABCDEF";
      out += '%';
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, Error> parse_host(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) {
      return std::unexpected(Error{"unclosed IPv6 literal " + std::string(input)});
    }
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(Error{"not an IPv6 address: " + std::string(input)});
    return serialize_ipv6(*address);
  }
  if (!special) return parse_opaque_host(input);

  std::string domain = percent_decode(input);
  if (domain.empty()) return std::unexpected(Error{"empty host"});
  for (char& c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return std::unexpected(Error{"host not in ASCII form: " + std::string(input)});
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (is_forbidden_domain_char(c)) {
      return std::unexpected(Error{"forbidden character in host " + std::string(input)});
    }
  }
  if (ends_in_number(domain)) return parse_ipv4(domain);
  return domain;
}

}  // namespace talmire::shell::url
