// Every kernel, reference and fast, and every ProcessFrame setting, timed
// against memcpy of the same frame buffer in this same binary. Each benchmark
// times its frames, then memcpy of the same frames the same number of times,
// and reports the ratio as the counter x_memcpy (below 1: faster than a copy).
//
//   warm: one frame, processed over and over (as much of it in cache as fits);
//   cold: frames taken in turn from a pool at least twice the size of the
//         last-level cache, so every frame comes from memory.
//
// ProcessFrame runs through the export at the level QUORVEL_CPU allows, as
// the plug-in does; scripts/measure/bench.sh runs it once more at each lower level.
//
// After the run a Markdown table of the ratios is printed, each the median
// of the repetitions (--benchmark_repetitions=N); --table=FILE writes it to
// FILE instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chroma/chroma.h"
#include "chroma/fused.h"
#include "tests/support/built_plugin.h"
#include "tests/support/guarded_frame.h"

namespace quorvel::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct FrameSize {
  const char* name;
  int32_t w, h;
  size_t Bytes() const { return size_t(w) * size_t(h) * sizeof(YccPixel); }
};
constexpr FrameSize kSizes[] = {{"1920x1080", 1920, 1080}, {"720x480", 720, 480}};

enum class Temperature { kWarm, kCold };
const char* Name(Temperature t) { return t == Temperature::kWarm ? "warm" : "cold"; }

// One allocation, twice the last-level cache and at least 256 MiB, touched
// once so no page fault lands in a measurement. Frames are cut from it at
// 64-byte boundaries with the pitch equal to the width.
class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }
  size_t Frames(const FrameSize& s) const { return bytes_ / Stride(s); }
  YccPixel* Frame(const FrameSize& s, size_t i) const {
    return reinterpret_cast<YccPixel*>(base_ + (i % Frames(s)) * Stride(s));
  }
  size_t Bytes() const { return bytes_; }

 private:
  Pool() {
    const long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
    bytes_ = std::max<size_t>(size_t(256) << 20, 2 * size_t(llc > 0 ? llc : 0));
    memory_.reset(static_cast<char*>(std::aligned_alloc(4096, bytes_)));
    base_ = memory_.get();
    std::mt19937 rng(1);
    auto* p = reinterpret_cast<YccPixel*>(base_);
    const size_t n = bytes_ / sizeof(YccPixel);
    for (size_t i = 0; i < n; ++i) {
      p[i] = YccPixel{int16_t(rng()), test::RandomSample(rng), test::RandomSample(rng)};
    }
  }
  static size_t Stride(const FrameSize& s) { return (s.Bytes() + 63) / 64 * 64; }

  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> memory_;
  char* base_ = nullptr;
  size_t bytes_ = 0;
};

// Where each benchmark goes in the table: its row (what was timed) and its
// column (size and temperature).
struct Cell {
  std::string row, column;
};
std::map<std::string, Cell>& Cells() {
  static std::map<std::string, Cell> cells;
  return cells;
}
std::vector<std::string>& RowOrder() {
  static std::vector<std::string> order;
  return order;
}

using Work = std::function<void(YccPixel* frame, int32_t w, int32_t h)>;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void RunAgainstMemcpy(benchmark::State& state, const FrameSize& size, Temperature t,
                      const Work& work) {
  const Pool& pool = Pool::Get();
  const bool cold = t == Temperature::kCold;
  const size_t frames = pool.Frames(size);
  double workSeconds = 0;
  size_t i = 0;
  for (auto _ : state) {
    YccPixel* frame = pool.Frame(size, cold ? i++ : 0);
    const auto start = Clock::now();
    work(frame, size.w, size.h);
    const auto end = Clock::now();
    benchmark::ClobberMemory();
    state.SetIterationTime(Seconds(start, end));
    workSeconds += Seconds(start, end);
  }
  // The same frames (warm: the same frame) copied into frames half a pool
  // away (warm: the next frame).
  double copySeconds = 0;
  for (int64_t k = 0; k < int64_t(state.iterations()); ++k) {
    const size_t src = cold ? size_t(k) : 0;
    const size_t dst = cold ? src + frames / 2 : 1;
    const auto start = Clock::now();
    std::memcpy(pool.Frame(size, dst), pool.Frame(size, src), size.Bytes());
    const auto end = Clock::now();
    benchmark::ClobberMemory();
    copySeconds += Seconds(start, end);
  }
  const double ratio = workSeconds / copySeconds;
  state.counters["x_memcpy"] = ratio;
  state.counters["memcpy_ms"] = copySeconds / double(state.iterations()) * 1e3;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size.Bytes()));
}

void Register(const std::string& row, const Work& work) {
  RowOrder().push_back(row);
  for (const FrameSize& size : kSizes)
    for (Temperature t : {Temperature::kWarm, Temperature::kCold}) {
      const std::string name = row + "/" + size.name + "/" + Name(t);
      Cells()[name] = Cell{row, std::string(size.name) + " " + Name(t)};
      benchmark::RegisterBenchmark(name.c_str(),
                                   [=](benchmark::State& s) { RunAgainstMemcpy(s, size, t, work); })
          ->UseManualTime()
          ->MinTime(0.1)
          ->Unit(benchmark::kMillisecond);
    }
}

FrameView View(YccPixel* p, int32_t w, int32_t h) {
  FrameView v;
  v.pixels = p;
  v.w = w;
  v.h = h;
  v.pitch = w;
  return v;
}

struct Method {
  const char* name;
  VerticalMethod method;
  void (*reference)(const FrameView&);
};
constexpr Method kMethods[] = {
    {"ProgressiveAverage", VerticalMethod::kProgressiveAverage, ProgressiveAverage},
    {"ProgressiveWeighted", VerticalMethod::kProgressiveWeighted, ProgressiveWeighted},
    {"InterlacedMethod1", VerticalMethod::kInterlaced1, InterlacedMethod1},
    {"InterlacedMethod2", VerticalMethod::kInterlaced2, InterlacedMethod2},
    {"InterlacedMethod3", VerticalMethod::kInterlaced3, InterlacedMethod3},
};

// The level ProcessFrame runs at through the export: the best this CPU has,
// capped by QUORVEL_CPU as the plug-in caps it.
CpuLevel ExportLevel() {
  CpuLevel cap = kHighestCpuLevel;
  if (const char* name = std::getenv("QUORVEL_CPU")) CpuLevelFromName(name, &cap);
  return std::min(cap, SupportedCpuLevel());
}

void RegisterAll() {
  // The reference kernels, one pass each, and the two passes in a row.
  Register("ref/HorizontalPass",
           [](YccPixel* p, int32_t w, int32_t h) { HorizontalPass(View(p, w, h)); });
  for (const Method& m : kMethods) {
    const auto ref = m.reference;
    Register(std::string("ref/") + m.name,
             [ref](YccPixel* p, int32_t w, int32_t h) { ref(View(p, w, h)); });
  }
  for (const Method& m : kMethods) {
    const auto ref = m.reference;
    Register(std::string("ref/") + m.name + "+HorizontalPass",
             [ref](YccPixel* p, int32_t w, int32_t h) {
               ref(View(p, w, h));
               HorizontalPass(View(p, w, h));
             });
  }
  // The fast path at each vector level the CPU has (the C level is the
  // reference's loops): each kernel alone, then fused with the horizontal pass.
  for (CpuLevel level : kCpuLevels) {
    if (level == CpuLevel::kC || level > SupportedCpuLevel()) continue;
    const RowKernels k = RowKernelsFor(level);
    const std::string prefix = std::string(CpuLevelName(level)) + "/";
    Register(prefix + "HorizontalPass", [k](YccPixel* p, int32_t w, int32_t h) {
      ReconstructChroma(View(p, w, h), VerticalMethod::kNone, true, k);
    });
    for (const Method& m : kMethods) {
      const VerticalMethod v = m.method;
      Register(prefix + m.name, [k, v](YccPixel* p, int32_t w, int32_t h) {
        ReconstructChroma(View(p, w, h), v, false, k);
      });
    }
    for (const Method& m : kMethods) {
      const VerticalMethod v = m.method;
      Register(prefix + m.name + "+HorizontalPass", [k, v](YccPixel* p, int32_t w, int32_t h) {
        ReconstructChroma(View(p, w, h), v, true, k);
      });
    }
  }
  // ProcessFrame through the export, every setting that does something:
  // slider value (vertical), check value 0 (horizontal), check value 1
  // (progressive).
  for (int32_t horizontal : {0, 1})
    for (int32_t progressive : {1, 0})
      for (int32_t vertical = 0; vertical <= 3; ++vertical) {
        if (vertical == 0 && (horizontal == 0 || progressive == 0)) continue;
        const host::Controls c{vertical, horizontal, progressive};
        const std::string name = "ProcessFrame/vertical " + std::to_string(vertical) +
                                 (vertical == 0 ? ""
                                  : progressive ? " progressive"
                                                : " interlaced") +
                                 (horizontal ? " + horizontal" : "");
        Register(name, [c](YccPixel* p, int32_t w, int32_t h) {
          test::BuiltPlugin().Process(c, p, w, h, w);
        });
      }
}

// Row kernels on rows already in the first-level cache, at each vector
// level the CPU has: what the arithmetic costs with memory out of the way.
// The time is per call on 1920-pixel rows; the label says how many rows a
// call writes. Not in the table.
void RegisterRowsInCache() {
  constexpr int32_t w = 1920;
  struct RowKernel {
    const char* name;
    int rows;    // rows written
    bool fused;  // a kernel doing both steps, which not every level has
    void (*run)(const RowKernels& k, YccPixel* const r[3]);
  };
  static const RowKernel kKernels[] = {
      {"HorizontalRow", 1, false,
       [](const RowKernels& k, YccPixel* const r[3]) { k.horizontal(r[0], w); }},
      {"AvgUpRow", 1, false,
       [](const RowKernels& k, YccPixel* const r[3]) { k.avgUp(r[1], r[0], r[2], w, 0); }},
      {"Blend31Rows", 2, false,
       [](const RowKernels& k, YccPixel* const r[3]) { k.blend31(r[0], r[1], w, 0); }},
      {"AvgUpHorizontalRow", 2, true,
       [](const RowKernels& k, YccPixel* const r[3]) {
         k.avgUpHorizontal(r[1], r[0], r[2], w, 0);
       }},
      {"Blend31HorizontalRows", 2, true,
       [](const RowKernels& k, YccPixel* const r[3]) { k.blend31Horizontal(r[0], r[1], w, 0); }},
  };
  for (CpuLevel level : kCpuLevels) {
    if (level == CpuLevel::kC || level > SupportedCpuLevel()) continue;
    const RowKernels k = RowKernelsFor(level);
    for (const RowKernel& kernel : kKernels) {
      if (kernel.fused && k.avgUpHorizontal == nullptr) continue;
      const std::string name =
          std::string("RowsInCache/") + CpuLevelName(level) + "/" + kernel.name;
      benchmark::RegisterBenchmark(name.c_str(), [k, kernel](benchmark::State& state) {
        std::vector<YccPixel> rows(size_t(3) * w);
        std::mt19937 rng(1);
        for (YccPixel& p : rows)
          p = YccPixel{int16_t(rng()), test::RandomSample(rng), test::RandomSample(rng)};
        YccPixel* const r[3] = {rows.data(), rows.data() + w, rows.data() + 2 * w};
        for (auto _ : state) {
          kernel.run(k, r);
          benchmark::ClobberMemory();
        }
        state.SetLabel(kernel.rows == 1 ? "1 row a call" : "2 rows a call");
      });
    }
  }
}

// The console output, plus every reported x_memcpy kept for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto cell = Cells().find(run.run_name.function_name);
      const auto ratio = run.counters.find("x_memcpy");
      if (run.run_type != Run::RT_Iteration || run.error_occurred || cell == Cells().end() ||
          ratio == run.counters.end())
        continue;
      ratios_[cell->second.row][cell->second.column].push_back(ratio->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Rows in registration order; each figure the median of the repetitions.
  // The level named first is the one ProcessFrame runs here.
  void PrintTable(std::FILE* out) const {
    std::fprintf(out, "ProcessFrame runs the %s kernels here%s.\n\n", CpuLevelName(ExportLevel()),
                 std::getenv("QUORVEL_CPU") != nullptr ? " (QUORVEL_CPU is set)" : "");
    const std::string columns[] = {"1920x1080 warm", "1920x1080 cold", "720x480 warm",
                                   "720x480 cold"};
    std::fprintf(out, "| time / memcpy time |");
    for (const std::string& c : columns) std::fprintf(out, " %s |", c.c_str());
    std::fprintf(out, "\n|---|");
    for (size_t i = 0; i < std::size(columns); ++i) std::fprintf(out, "---:|");
    std::fprintf(out, "\n");
    for (const std::string& row : RowOrder()) {
      const auto found = ratios_.find(row);
      if (found == ratios_.end()) continue;
      std::fprintf(out, "| %s |", row.c_str());
      for (const std::string& c : columns) {
        const auto r = found->second.find(c);
        if (r == found->second.end()) {
          std::fprintf(out, " |");
          continue;
        }
        std::vector<double> v = r->second;
        std::sort(v.begin(), v.end());
        std::fprintf(out, " %.2f |", v[v.size() / 2]);
      }
      std::fprintf(out, "\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::vector<double>>> ratios_;
};

}  // namespace
}  // namespace quorvel::bench

int main(int argc, char** argv) {
  std::string table;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--table=", 8) == 0) table = argv[i] + 8;
    else args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  quorvel::bench::RegisterAll();
  quorvel::bench::RegisterRowsInCache();
  quorvel::bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::FILE* out = table.empty() ? stdout : std::fopen(table.c_str(), "w");
  if (out == nullptr) return 1;
  reporter.PrintTable(out);
  if (out != stdout) std::fclose(out);
  return 0;
}
