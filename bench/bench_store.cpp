// Reading the built-in model pack: every digest through model_pack_read,
// against zlib inflating the same members into the same kind of buffer and
// against memcpy of the unpacked bytes. Prints the store's throughput and
// its ratios to both at the end of the run.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model_pack/store.hpp"
#ifdef TALMIRE_BENCH_SHARED_MEMORY
#include "shell/platform/gtk/bridge/host/reply_arena.hpp"
#include "shell/platform/gtk/bridge/host/reply_file.hpp"
#endif

namespace {

using talmire::model_pack::builtin_pack;
using talmire::model_pack::model_pack_read;
using talmire::shell::ByteAllocator;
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

// Every digest through model_pack_read, into what `allocate` makes.
void read_every_digest(benchmark::State& state, const ByteAllocator& allocate = OwnedBytes::heap) {
  const Pack& p = pack();
  for (auto _ : state) {
    for (const Member& m : p.members) {
      auto content = model_pack_read(m.digest, allocate);
      if (!content) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(content->view().data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.unpacked));
}

void BM_StoreReadAll(benchmark::State& state) { read_every_digest(state); }

struct InflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// What a zlib-based store would do per read: a buffer of the recorded size
// on the heap, one gzip member inflated into it, trailer checked.
OwnedBytes zlib_read(const Member& m) {
  OwnedBytes out = OwnedBytes::heap(m.size);
  z_stream stream{};
  inflateInit2(&stream, 16 + 15);
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): zlib's input is not written
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(m.bytes.data()));
  stream.avail_in = static_cast<uInt>(m.bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.writable().data());
  stream.avail_out = static_cast<uInt>(m.size);
  if (inflate(&stream, Z_FINISH) != Z_STREAM_END) return {};
  return out;
}

void BM_ZlibInflateAll(benchmark::State& state) {
  const Pack& p = pack();
  for (auto _ : state) {
    for (const Member& m : p.members) {
      OwnedBytes out = zlib_read(m);
      if (!out.valid()) state.SkipWithError("inflate failed");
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

#ifdef TALMIRE_BENCH_SHARED_MEMORY
// The store as the UI process runs it: every content inflated into a slot
// of the reply arena (given back at once, as the page would).
void BM_StoreIntoArena(benchmark::State& state) {
  auto arena = talmire::shell::gtk::ReplyArena::create(talmire::shell::gtk::kReplyArenaSize);
  if (!arena) {
    state.SkipWithError(arena.error().description.c_str());
    return;
  }
  read_every_digest(state, [&](std::size_t size) { return (*arena)->allocate(size); });
}
BENCHMARK(BM_StoreIntoArena)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The fallback when the arena is full: a sealed memory file per content.
void BM_StoreIntoReplyFiles(benchmark::State& state) {
  read_every_digest(state, [](std::size_t size) {
    OwnedBytes bytes = talmire::shell::gtk::make_reply_file(size);
    return bytes;
  });
}
BENCHMARK(BM_StoreIntoReplyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#endif

// What first touches of fresh memory cost: the pack's size of new
// anonymous pages written one page fault at a time (as a web engine's
// fresh buffers are), the same bytes written again, and the same new pages
// populated by the kernel in one call before they are written.
void touch_fresh(benchmark::State& state, int extra_flags) {
  const std::size_t size = pack().unpacked;
  for (auto _ : state) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
    if (pages == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      return;
    }
    std::memset(pages, 1, size);
    benchmark::ClobberMemory();
    munmap(pages, size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
void BM_FreshPagesWrite(benchmark::State& state) { touch_fresh(state, 0); }
void BM_PopulatedPagesWrite(benchmark::State& state) { touch_fresh(state, MAP_POPULATE); }
void BM_SamePagesWriteAgain(benchmark::State& state) {
  std::vector<std::byte> pages(pack().unpacked);
  for (auto _ : state) {
    std::memset(pages.data(), 1, pages.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.size()));
}
BENCHMARK(BM_FreshPagesWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PopulatedPagesWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SamePagesWriteAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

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
      for (const char* name : {"BM_StoreIntoArena", "BM_StoreIntoReplyFiles"}) {
        if (const double t = (*times)[name]; t > 0) {
          std::cout << "            " << name << " " << megabytes / t << " MB/s, " << t / store
                    << "x the time of the store into the heap\n";
        }
      }
    }
  }

 private:
  std::map<std::string, double> real_;
  std::map<std::string, double> cpu_;
};

// The store against zlib by kind of content (folder and name ending of the
// first path naming each content): the ratio over the whole pack is the
// time-weighted mix of these.
void print_ratio_by_kind() {
  const Pack& p = pack();
  std::map<std::string, std::string> kind_of;  // digest -> kind
  const auto manifest = nlohmann::json::parse(builtin_pack().manifest);
  for (const auto& [path, file] : manifest.at("files").items()) {
    const auto digest = file.at("sha256").get<std::string>();
    if (kind_of.contains(digest)) continue;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    kind_of[digest] = path.substr(0, slash + 1) + "*" +
                      (dot != std::string::npos && dot > slash ? path.substr(dot) : "");
  }
  struct Totals {
    std::size_t files = 0, unpacked = 0, packed = 0;
    double store = 0, zlib = 0;
  };
  std::map<std::string, Totals> by_kind;
  Totals all;
  constexpr int kRounds = 5;
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < kRounds; ++round) {
    for (const Member& m : p.members) {
      const auto t0 = Clock::now();
      const auto stored = model_pack_read(m.digest);
      const auto t1 = Clock::now();
      const OwnedBytes inflated = zlib_read(m);
      const auto t2 = Clock::now();
      if (!stored || !inflated.valid()) throw std::runtime_error("a member does not read");
      for (Totals* t : {&by_kind[kind_of[m.digest]], &all}) {
        t->store += std::chrono::duration<double>(t1 - t0).count();
        t->zlib += std::chrono::duration<double>(t2 - t1).count();
        if (round == 0) {
          ++t->files;
          t->unpacked += m.size;
          t->packed += m.bytes.size();
        }
      }
    }
  }
  std::cout << "\nby kind of content (" << kRounds << " rounds, store and zlib alternating):\n"
            << std::left << std::setw(30) << "kind" << std::right << std::setw(6) << "files"
            << std::setw(9) << "MB" << std::setw(9) << "packed" << std::setw(11) << "store MB/s"
            << std::setw(10) << "zlib MB/s" << std::setw(8) << "ratio" << std::setw(13)
            << "store time\n";
  const auto row = [&](const std::string& name, const Totals& t) {
    const double megabytes = static_cast<double>(t.unpacked) * kRounds / 1e6;
    std::cout << std::left << std::setw(30) << name << std::right << std::fixed
              << std::setprecision(0) << std::setw(6) << t.files << std::setprecision(2)
              << std::setw(9) << static_cast<double>(t.unpacked) / 1e6 << std::setprecision(0)
              << std::setw(8)
              << 100.0 * static_cast<double>(t.packed) / static_cast<double>(t.unpacked) << "%"
              << std::setw(11) << megabytes / t.store << std::setw(10) << megabytes / t.zlib
              << std::setprecision(2) << std::setw(8) << t.zlib / t.store << std::setprecision(0)
              << std::setw(12) << 100.0 * t.store / all.store << "%\n";
  };
  for (const auto& [name, totals] : by_kind) row(name, totals);
  row("all", all);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_ratio_by_kind();
  return 0;
}
