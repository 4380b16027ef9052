/*
 * Builds the fixed list of assets to be made, directory by directory, each with its paths, kind
 * and size. Names come from combining the word tables, and most sizes are drawn from one generator
 * seeded with a fixed string. The order of the draws therefore matters: adding, removing or moving
 * one changes the sizes drawn after it.
 */
#include "standin/asset_plan.hpp"

#include <array>
#include <string_view>

#include "standin/rng.hpp"

namespace talmire::standin {
namespace {

// The loops below index this table by i / 4 up to 128 and by i / 3 up to 96, both ending at its
// 32nd name. Shortening it without changing those bounds would read past its end.
constexpr std::array<std::string_view, 32> kUnits = {
    "archer",     "axeman",   "ballista",    "bannerman",  "berserker", "bowman",   "cataphract",
    "catapult",   "champion", "crossbowman", "druid",      "footman",   "guardian", "halberdier",
    "healer",     "horseman", "hussar",      "javelineer", "knight",    "lancer",   "longbowman",
    "mage",       "militia",  "paladin",     "pikeman",    "ranger",    "scout",    "sentinel",
    "skirmisher", "slinger",  "spearman",    "trebuchet"};
constexpr std::array<std::string_view, 12> kInfantry = {
    "footman", "pikeman", "spearman",    "halberdier", "militia",    "berserker",
    "archer",  "bowman",  "crossbowman", "slinger",    "skirmisher", "javelineer"};
constexpr std::array<std::string_view, 4> kViews = {"front", "side", "back", "portrait"};
constexpr std::array<std::string_view, 20> kAreas = {
    "battle", "camp",   "caravan", "chat",      "combat",  "economy", "faction",
    "guild",  "hud",    "input",   "inventory", "lobby",   "map",     "market",
    "quest",  "render", "shop",    "sound",     "terrain", "trade"};
constexpr std::array<std::string_view, 7> kRoles = {"state",  "view",  "model", "utils",
                                                    "events", "store", "api"};
constexpr std::array<std::string_view, 11> kWagons = {"cart",    "coach",  "dray",      "hauler",
                                                      "litter",  "oxcart", "palanquin", "sledge",
                                                      "tumbril", "wagon",  "wain"};

// Rounds down to a multiple of two, as make_webp throws on an odd size: 130'001 becomes 130'000.
// The lower bounds used below are even, so rounding never goes under them.
std::size_t even(std::size_t n) { return n & ~std::size_t{1}; }
// Rounds down to a multiple of four, which make_glb demands: 350'003 becomes 350'000.
std::size_t four(std::size_t n) { return n & ~std::size_t{3}; }

}  // namespace

std::vector<PlannedAsset> plan_assets() {
  Rng rng(std::string_view("talmire stand-in assets"));
  std::vector<PlannedAsset> plan;
  const auto add = [&](std::string path, Kind kind, std::size_t size) {
    plan.push_back({.paths = {std::move(path)}, .kind = kind, .size = size});
  };

  // Rendered models: 128 images, 19 of them PNG under the same ending.
  for (std::size_t i = 0; i < 128; ++i) {
    const std::string path = "/assets/model-renders/" + std::string(kUnits[i / 4]) + "-" +
                             std::string(kViews[i % 4]) + ".webp";
    // 19 and 128 share no factor, so i * 19 % 128 takes each value from 0 to 127 once and exactly
    // 19 of them pass. The PNGs are spread over the set: i = 7 gives 5 and passes, i = 6 gives 114
    // and does not.
    if (i * 19 % 128 < 19) {
      add(path, Kind::png, rng.between(100'000, 290'000));
    } else {
      add(path, Kind::webp, even(rng.between(130'000, 300'000)));
    }
  }

  // Play modules: 129, one of them tiny.
  add("/play/version.js", Kind::js, 141);
  // Areas turn fastest, so the seventh role is reached with only the first eight areas: i = 127
  // gives "guild-api.js". The tables allow 140 names, so none repeats.
  for (std::size_t i = 0; i < 128; ++i) {
    const std::string name = std::string(kAreas[i % kAreas.size()]) + "-" +
                             std::string(kRoles[i / kAreas.size()]) + ".js";
    // Mostly small modules, a few large ones.
    const double scale = rng.unit();
    // Cubing pulls the sizes down: a draw of 0.5 adds 11'250 bytes, not 45'000, giving 11'850.
    add("/play/" + name, Kind::js, 600 + static_cast<std::size_t>(scale * scale * scale * 90'000));
  }
  // Eleven wagons with five numbered models each; i = 54 is "wain-5".
  for (std::size_t i = 0; i < 55; ++i) {
    add("/play/caravan-models/" + std::string(kWagons[i / 5]) + "-" + std::to_string(i % 5 + 1) +
            ".js",
        Kind::js, rng.between(20'000, 110'000));
  }
  add("/play/vendor/gl-math.js", Kind::js, 236'514);
  add("/play/vendor/scene-graph.js", Kind::js, 1'148'093);

  // Art: 101 images, one of them under two paths, and one data file.
  for (std::size_t i = 0; i < 96; ++i) {
    constexpr std::array<std::string_view, 3> kUses = {"icon", "card", "sprite"};
    add("/play/art/" + std::string(kUnits[i / 3]) + "-" + std::string(kUses[i % 3]) + ".webp",
        Kind::webp, even(rng.between(150'000, 390'000)));
  }
  for (const std::string_view name : {"banner", "frame", "map-border"}) {
    add("/play/art/" + std::string(name) + ".webp", Kind::webp,
        even(rng.between(150'000, 400'000)));
  }
  // Pushed directly because `add` gives an asset just one path. The fixed size is even, as WebP
  // needs, and takes no draw.
  plan.push_back({.paths = {"/play/art/crest.webp", "/play/art/crest-small.webp"},
                  .kind = Kind::webp,
                  .size = 253'148});
  add("/play/art/atlas.bin", Kind::opaque, 612'352);

  // Infantry: images, models, and animation and mesh data stored as gzip.
  for (const std::string_view unit : kInfantry) {
    add("/play/art/infantry/" + std::string(unit) + ".webp", Kind::webp,
        even(rng.between(60'000, 240'000)));
  }
  add("/play/art/infantry/footman.glb", Kind::glb, 2'319'200);
  for (const std::string_view unit : {"pikeman", "archer", "spearman", "militia"}) {
    add("/play/art/infantry/" + std::string(unit) + ".glb", Kind::glb,
        four(rng.between(350'000, 900'000)));
  }
  // These sizes are those before compression, so they need no rounding here.
  for (const std::string_view unit : kInfantry) {
    add("/play/art/infantry/" + std::string(unit) + "-anim.bin", Kind::gzip_stream,
        rng.between(80'000, 380'000));
  }
  add("/play/art/infantry/shared-anim.bin", Kind::gzip_stream, 220'000);
  add("/play/art/infantry/lod1.mesh", Kind::gzip_stream, 300'000);
  add("/play/art/infantry/lod2.mesh", Kind::gzip_stream, 160'000);
  return plan;
}

}  // namespace talmire::standin
