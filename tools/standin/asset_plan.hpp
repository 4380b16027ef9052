#pragma once
// The stand-in asset set: which files, of which kind and size. It has the
// shape of the game's real pack: the same directories, name endings and
// counts, one image under two paths, and a similar spread of sizes and of
// how well the contents compress.

#include <cstddef>
#include <string>
#include <vector>

namespace talmire::standin {

enum class Kind { webp, png, js, glb, gzip_stream, opaque };

struct PlannedAsset {
  std::vector<std::string> paths;  // all carrying the same bytes
  Kind kind = Kind::opaque;
  std::size_t size = 0;  // exact, except for gzip streams: their unpacked size
};

[[nodiscard]] std::vector<PlannedAsset> plan_assets();

}  // namespace talmire::standin
