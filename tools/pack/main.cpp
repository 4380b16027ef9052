// talmire-pack: builds a model pack from a directory of files, checks one,
// and reads single contents from one with the program's own store.
//
//   talmire-pack build INPUT_DIR OUT_DIR
//   talmire-pack verify PACK_DIR
//   talmire-pack read PACK_DIR DIGEST
//
// Exit status: 0 success; 1 bad input, a violation, or a store error;
// 2 wrong usage or an unreadable pack; 101 a fatal error of the store.

#include <cstdio>
#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "model_pack/pack_store.hpp"
#include "pack/input_tree.hpp"
#include "pack/pack_builder.hpp"
#include "pack/pack_files.hpp"
#include "pack/pack_verifier.hpp"

namespace {

using namespace talmire;

constexpr int kUsage = 2;

int fail(const std::string& reason, int status = 1) {
  std::cerr << "talmire-pack: " << reason << '\n';
  return status;
}

int build(const std::string& input_dir, const std::string& out_dir) {
  auto inputs = pack_tool::collect_inputs(input_dir);
  if (!inputs) return fail(inputs.error());
  auto pack = pack_tool::build_pack(*inputs);
  if (!pack) return fail(pack.error());
  if (auto written = pack_tool::write_pack(out_dir, *pack); !written) return fail(written.error());
  return 0;
}

int verify(const std::string& pack_dir) {
  auto pack = pack_tool::load_pack(pack_dir);
  if (!pack) return fail(pack.error(), kUsage);
  auto stats = pack_tool::verify_pack(*pack);
  if (!stats) return fail(pack_dir + ": " + stats.error());
  std::cout << "pack ok: " << stats->paths << " paths, " << stats->contents
            << " distinct contents, " << stats->unpacked_bytes << " unpacked bytes, "
            << stats->blob_bytes << " blob bytes, " << stats->longer_members
            << " members longer than their content\n";
  return 0;
}

int read(const std::string& pack_dir, const std::string& digest) {
  auto pack = pack_tool::load_pack(pack_dir);
  if (!pack) return fail(pack.error(), kUsage);
  const model_pack::PackStore store(pack->view());
  auto content = store.read(digest);
  if (!content) {
    std::cerr << model_pack::message(content.error()) << '\n';
    return 1;
  }
  const auto bytes = content->view();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    return fail("cannot write the content to standard output", kUsage);
  }
  return 0;
}

int usage() {
  std::cerr << "usage: talmire-pack build INPUT_DIR OUT_DIR\n"
               "       talmire-pack verify PACK_DIR\n"
               "       talmire-pack read PACK_DIR DIGEST\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  try {
    const std::string_view command = args.size() > 1 ? args[1] : "";
    if (command == "build" && args.size() == 4) return build(args[2], args[3]);
    if (command == "verify" && args.size() == 3) return verify(args[2]);
    if (command == "read" && args.size() == 4) return read(args[2], args[3]);
    return usage();
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
