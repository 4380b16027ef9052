// Reading the built-in model pack: every digest through model_pack_read,
// against zlib inflating the same members into the same kind of buffer and
// against memcpy of the unpacked bytes. Prints the store's throughput and
// its ratios to both at the end of the run.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model_pack/store.hpp"

namespace {

using talmire::model_pack::builtin_pack;
using talmire::model_pack::model_pack_read;
using talmire::shell::OwnedBytes;

struct Member {
  std::string digest;
  std::span<const std::byte> bytes;  // the gzip member in the blob
  std::size_t size = 0;
};

struct Pack {
  std::vector<Member> members;
  std::vector<std::vector<std::byte>> contents;  // unpacked, for memcpy
  std::size_t unpacked = 0;
};

const Pack& pack() {
  static const Pack loaded = [] {
    Pack p;
    const auto index = nlohmann::json::parse(builtin_pack().index_text);
    for (const auto& [digest, entry] : index.items()) {
      p.members.push_back(
          {digest,
           builtin_pack().blob.subspan(entry[0].get<std::size_t>(), entry[1].get<std::size_t>()),
           entry[2].get<std::size_t>()});
      auto content = model_pack_read(digest);
      if (!content) throw std::runtime_error("the built-in pack does not read");
      p.contents.emplace_back(content->view().begin(), content->view().end());
      p.unpacked += entry[2].get<std::size_t>();
    }
    return p;
  }();
  return loaded;
}

void BM_StoreReadAll(benchmark::State& state) {
  const Pack& p = pack();
  for (auto _ : state) {
    for (const Member& m : p.members) {
      auto content = model_pack_read(m.digest);
      if (!content) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(content->view().data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.unpacked));
}

struct InflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// What a zlib-based store would do per read: a buffer of the recorded size
// from the same allocator, one gzip member inflated into it, trailer checked.
void BM_ZlibInflateAll(benchmark::State& state) {
  const Pack& p = pack();
  for (auto _ : state) {
    for (const Member& m : p.members) {
      OwnedBytes out = OwnedBytes::allocate(m.size);
      z_stream stream{};
      inflateInit2(&stream, 16 + 15);
      const std::unique_ptr<z_stream, InflateEnd> guard(&stream);
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib's input is not written
      stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(m.bytes.data()));
      stream.avail_in = static_cast<uInt>(m.bytes.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.writable().data());
      stream.avail_out = static_cast<uInt>(m.size);
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
      benchmark::DoNotOptimize(out.view().data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.unpacked));
}

void BM_MemcpyAll(benchmark::State& state) {
  const Pack& p = pack();
  std::vector<std::byte> target(2'400'000);
  for (auto _ : state) {
    for (const auto& content : p.contents) {
      if (content.size() > target.size()) target.resize(content.size());
      std::memcpy(target.data(), content.data(), content.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.unpacked));
}

BENCHMARK(BM_StoreReadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ZlibInflateAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MemcpyAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The console report, followed by the store's throughput and ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const auto iterations = static_cast<double>(run.iterations);
        real_[run.run_name.function_name] = run.real_accumulated_time / iterations;
        cpu_[run.run_name.function_name] = run.cpu_accumulated_time / iterations;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double megabytes = static_cast<double>(pack().unpacked) / 1e6;
    std::cout << "\nbuilt-in pack: " << pack().members.size() << " contents, " << megabytes
              << " MB unpacked\n";
    // Wall-clock and processor-time figures; on a busy machine the second
    // is the steadier one.
    for (auto* times : {&real_, &cpu_}) {
      const double store = (*times)["BM_StoreReadAll"];
      const double zlib = (*times)["BM_ZlibInflateAll"];
      const double copy = (*times)["BM_MemcpyAll"];
      if (store <= 0 || zlib <= 0 || copy <= 0) continue;
      std::cout << (times == &real_ ? "wall clock:" : "cpu time:  ") << " store "
                << megabytes / store << " MB/s, zlib " << megabytes / zlib << " MB/s, memcpy "
                << megabytes / copy << " MB/s; store = " << zlib / store
                << "x zlib inflate (target >= 2.5x), " << copy / store << "x memcpy\n";
    }
  }

 private:
  std::map<std::string, double> real_;
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
