#include <array>
#include <string>

#include "standin/makers.hpp"

namespace talmire::standin {
namespace {

constexpr std::array<std::string_view, 24> kWords = {
    "unit",   "caravan", "route", "cargo",  "troop",   "armor", "speed",  "range",
    "morale", "supply",  "camp",  "banner", "terrain", "river", "bridge", "forge",
    "scout",  "march",   "siege", "wagon",  "escort",  "toll",  "market", "guild"};

std::string_view word(Rng& rng) { return kWords[rng.next() % kWords.size()]; }

std::string identifier(Rng& rng, std::size_t serial) {
  const std::string id(word(rng));
  std::string second(word(rng));
  second[0] = static_cast<char>(second[0] - 'a' + 'A');
  return id + second + std::to_string(serial);
}

std::string number(Rng& rng) {
  const auto whole = rng.between(0, 999);
  const auto frac = rng.between(0, 999);
  const std::string text = std::to_string(whole) + "." + std::to_string(frac);
  return rng.next() % 4 == 0 ? "-" + text : text;
}

std::string table(Rng& rng, std::size_t serial) {
  std::string text = "export const " + identifier(rng, serial) + " = Object.freeze([";
  const auto count = rng.between(8, 48);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i != 0) text += i % 8 == 0 ? ",\n  " : ", ";
    text += number(rng);
  }
  return text + "]);\n";
}

// Each draw is a statement of its own: the operands of one expression may
// be evaluated in any order, and compilers differ, so draws inside one
// expression made other modules with clang than with GCC. The draws come
// last to first, the order GCC took, so the pack stays what it was.
std::string function(Rng& rng, std::size_t serial) {
  const std::string name = identifier(rng, serial);
  const std::string a(word(rng));
  const std::string b = std::string(word(rng)) + "Value";
  const std::string offset = number(rng);
  const std::string limit = number(rng);
  const std::string factor = number(rng);
  return "export function " + name + "(" + a + ", " + b + ") {\n  const total = " + a + " * " +
         factor + " + " + b + ";\n  if (total > " + limit +
         ") {\n    return Math.sqrt(total);\n  }\n  return total - " + offset + ";\n}\n";
}

std::string record(Rng& rng, std::size_t serial) {
  const std::string weight = number(rng);
  const std::string second_tag(word(rng));
  const std::string first_tag(word(rng));
  const auto tier = rng.between(1, 9);
  const auto number_of_kind = rng.between(1, 99);
  const std::string kind(word(rng));
  const std::string name = identifier(rng, serial);
  return "const " + name + " = { name: \"" + kind + "-" + std::to_string(number_of_kind) +
         "\", tier: " + std::to_string(tier) + ", tags: [\"" + first_tag + "\", \"" + second_tag +
         "\"], weight: " + weight + " };\n";
}

}  // namespace

Bytes make_js_module(Rng& rng, std::string_view name, std::size_t size) {
  std::string text =
      "// " + std::string(name) + "\nexport const MODULE = \"" + std::string(name) + "\";\n";
  for (std::size_t serial = 0;; ++serial) {
    const auto pick = rng.next() % 20;
    const std::string statement = pick < 12   ? table(rng, serial)
                                  : pick < 17 ? function(rng, serial)
                                              : record(rng, serial);
    if (text.size() + statement.size() + 4 > size) break;
    text += statement;
  }
  // Pad to the exact size with a comment line, or blank lines when short.
  const std::size_t rest = size - std::min(size, text.size());
  text += rest >= 4 ? "//" + std::string(rest - 3, '=') + "\n" : std::string(rest, '\n');
  text.resize(size);
  Bytes file;
  append(file, text);
  return file;
}

}  // namespace talmire::standin
