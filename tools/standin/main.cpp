// talmire-standin-assets OUT_DIR: writes the deterministic stand-in model
// assets into OUT_DIR, which must not exist yet or be empty.

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <span>
#include <thread>

#include "shell/core/joined_threads.hpp"
#include "standin/asset_plan.hpp"
#include "standin/makers.hpp"

namespace {

using namespace talmire::standin;
namespace fs = std::filesystem;

Bytes make(const PlannedAsset& asset) {
  // The seed is the first path alone, so the bytes stay the same from run to run, and changing or
  // reordering that path changes them. The path list must not be empty.
  Rng rng(std::string_view(asset.paths.front()));
  switch (asset.kind) {
    case Kind::webp:
      return make_webp(rng, asset.size);
    case Kind::png:
      return make_png(rng, asset.size);
    case Kind::js:
      return make_js_module(rng, fs::path(asset.paths.front()).filename().string(), asset.size);
    case Kind::glb:
      return make_glb(rng, fs::path(asset.paths.front()).stem().string(), asset.size);
    case Kind::gzip_stream:
      return make_gzip_stream(rng, asset.size);
    case Kind::opaque:
      return make_opaque(rng, asset.size);
  }
  return {};
}

void write(const fs::path& root, const std::string& path, const Bytes& bytes) {
  // Dropping the leading slash keeps the file under root, since joining an absolute path would
  // replace root: "/a/b.png" becomes root/a/b.png. An empty path makes substr throw.
  const fs::path file = root / path.substr(1);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a late write error, which the stream's destructor would swallow. A
  // failed open is caught too, as the stream stays in its failed state.
  if (!out.flush()) throw std::runtime_error(file.string() + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() != 2) {
    std::cerr << "usage: talmire-standin-assets OUT_DIR\n";
    return 2;
  }
  const fs::path root(args[1]);
  try {
    if (fs::exists(root) && !fs::is_empty(root)) {
      std::cerr << "talmire-standin-assets: " << root.string() << ": exists and is not empty\n";
      return 1;
    }
    const std::vector<PlannedAsset> plan = plan_assets();
    // Each asset depends only on its own seed, so the work can be shared out.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
      // The atomic increment hands each index to one worker, and a worker stops at its first index
      // past the end.
      for (std::size_t i = next++; i < plan.size(); i = next++) {
        // An exception leaving a pool thread would end the process, so it is caught per asset. The
        // first one is kept and the remaining assets are still made.
        try {
          const Bytes bytes = make(plan[i]);
          for (const std::string& path : plan[i].paths) write(root, path, bytes);
        } catch (...) {
          const std::scoped_lock lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
      }
    };
    {
      talmire::shell::JoinedThreads pool;
      // Counting starts at 1 because the main thread works as well: 8 cores give 7 pool threads.
      // An unknown core count of 0 is clamped to 1, leaving the main thread alone.
      for (unsigned t = 1; t < std::clamp(std::thread::hardware_concurrency(), 1U, 8U); ++t) {
        pool.start(work);
      }
      work();
    }
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    std::cerr << "talmire-standin-assets: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
