// Every fast kernel and the fused sweep against the plain reference kernels,
// bit for bit, at each CPU level this machine has (each forced in turn, so the
// SSE2 kernels are checked on an AVX2 machine too): random and extreme values,
// widths around the vector sizes, every height up to 16, random pitches, and
// frames inside guard bands that must come out untouched. Row kernels get
// rows that end at an inaccessible page; in sanitizer builds the frames'
// guards and padding columns are unreadable while a fast kernel runs.
//
// QUORVEL_SEED replays a run; QUORVEL_CHECKASM_ROUNDS (default 1) multiplies
// the number of random frames.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chroma/chroma.h"
#include "chroma/dispatch.h"
#include "chroma/fused.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/random_seed.h"

namespace quorvel::test {
namespace {

int Rounds() {
  const char* env = std::getenv("QUORVEL_CHECKASM_ROUNDS");
  return env != nullptr ? std::max(1, std::atoi(env)) : 1;
}

// The levels this CPU runs; the others cannot be tested here and are named
// once in the output.
std::vector<CpuLevel> Levels() {
  static const std::vector<CpuLevel> levels = [] {
    std::vector<CpuLevel> v;
    for (CpuLevel l : kCpuLevels) {
      if (l <= SupportedCpuLevel()) v.push_back(l);
      else std::printf("%s kernels not tested: this CPU lacks them\n", CpuLevelName(l));
    }
    return v;
  }();
  return levels;
}

// Widths around the block sizes (8, 16 and 32 pixels, a block of the
// horizontal pass also needs the pixel after it) and a full HD row.
constexpr int32_t kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 15, 16, 17, 18, 19, 23,  24,
                               25, 31, 32, 33, 34, 47, 48, 49, 50, 63, 64, 65, 66, 96, 97, 1920};

int32_t RandomWidth(std::mt19937& rng) {
  if (rng() % 2 == 0) return kWidths[rng() % std::size(kWidths)];
  return 1 + int32_t(rng() % 100);
}

// Either random samples with extremes mixed in, or extremes alone.
void FillChroma(YccPixel* p, size_t n, bool extremesOnly, std::mt19937& rng) {
  static const int16_t kExtremes[] = {-32768, 32767, -1, 0};
  for (size_t i = 0; i < n; ++i) {
    p[i].cb = extremesOnly ? kExtremes[rng() % 4] : RandomSample(rng);
    p[i].cr = extremesOnly ? kExtremes[rng() % 4] : RandomSample(rng);
  }
}

// --- Row kernels: each fast version against the C version -----------------

struct RowKernel {
  const char* name;
  void (*run)(const RowKernels& k, YccPixel* const rows[3], int32_t w);
  void (*reference)(const RowKernels& c, YccPixel* const rows[3], int32_t w);
  bool (*has)(const RowKernels& k) = nullptr;  // null: every level has it
};

using Rows = YccPixel* const[3];
void AvgUpOf(const RowKernels& k, Rows r, int32_t w) { k.avgUp(r[0], r[1], r[2], w, 0); }
void AvgDownOf(const RowKernels& k, Rows r, int32_t w) { k.avgDown(r[0], r[1], r[2], w, 0); }
void Blend31Of(const RowKernels& k, Rows r, int32_t w) { k.blend31(r[0], r[1], w, 0); }
void Blend53Of(const RowKernels& k, Rows r, int32_t w) { k.blend53(r[0], r[1], w, 0); }
void HorizontalOf(const RowKernels& k, Rows r, int32_t w) { k.horizontal(r[0], w); }
void AvgUpHorizontalOf(const RowKernels& k, Rows r, int32_t w) {
  k.avgUpHorizontal(r[0], r[1], r[2], w, 0);
}
void AvgDownHorizontalOf(const RowKernels& k, Rows r, int32_t w) {
  k.avgDownHorizontal(r[0], r[1], r[2], w, 0);
}
void Blend31HorizontalOf(const RowKernels& k, Rows r, int32_t w) {
  k.blend31Horizontal(r[0], r[1], w, 0);
}
void Blend53HorizontalOf(const RowKernels& k, Rows r, int32_t w) {
  k.blend53Horizontal(r[0], r[1], w, 0);
}
// A vertical kernel, then the horizontal pass on the rows it writes (for the
// averages: dst and the row above, a).
template <void (*kVertical)(const RowKernels&, Rows, int32_t), int kRowsWritten>
void ThenHorizontal(const RowKernels& c, Rows r, int32_t w) {
  kVertical(c, r, w);
  for (int i = 0; i < kRowsWritten; ++i) c.horizontal(r[i], w);
}
bool HasBoth(const RowKernels& k) { return k.avgUpHorizontal != nullptr; }

const RowKernel kRowKernels[] = {
    {"AvgUpRow", AvgUpOf, AvgUpOf},
    {"AvgDownRow", AvgDownOf, AvgDownOf},
    {"Blend31Rows", Blend31Of, Blend31Of},
    {"Blend53Rows", Blend53Of, Blend53Of},
    {"HorizontalRow", HorizontalOf, HorizontalOf},
    {"AvgUpHorizontalRow", AvgUpHorizontalOf, ThenHorizontal<AvgUpOf, 2>, HasBoth},
    {"AvgDownHorizontalRow", AvgDownHorizontalOf, ThenHorizontal<AvgDownOf, 2>, HasBoth},
    {"Blend31HorizontalRows", Blend31HorizontalOf, ThenHorizontal<Blend31Of, 2>, HasBoth},
    {"Blend53HorizontalRows", Blend53HorizontalOf, ThenHorizontal<Blend53Of, 2>, HasBoth},
};

// A row of w pixels that ends where a page the process may not touch begins,
// so a kernel that reads or writes past column w - 1 faults in every build
// (the sanitizer does not see masked loads and stores).
class PageEndRow {
 public:
  explicit PageEndRow(int32_t w) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
#else
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
#endif
    const size_t bytes = size_t(w) * sizeof(YccPixel);
    usable_ = (bytes + page - 1) / page * page;
    size_ = usable_ + page;
#if defined(_WIN32)
    base_ =
        static_cast<char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (base_ == nullptr || !VirtualProtect(base_ + usable_, page, PAGE_NOACCESS, &old)) {
      std::abort();
    }
#else
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(static_cast<char*>(p) + usable_, page, PROT_NONE) != 0) {
      std::abort();
    }
    base_ = static_cast<char*>(p);
#endif
    pixels_ = reinterpret_cast<YccPixel*>(base_ + usable_ - bytes);
  }
  ~PageEndRow() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, size_);
#endif
  }
  PageEndRow(const PageEndRow&) = delete;
  PageEndRow& operator=(const PageEndRow&) = delete;
  YccPixel* data() const { return pixels_; }

 private:
  char* base_ = nullptr;
  size_t usable_ = 0, size_ = 0;
  YccPixel* pixels_ = nullptr;
};

// Each row the fast kernel gets is a PageEndRow.
TEST(Checkasm, RowKernelsMatchTheirCVersions) {
  std::mt19937 rng(Seed());
  const RowKernels c = RowKernelsFor(CpuLevel::kC);
  for (CpuLevel level : Levels()) {
    if (level == CpuLevel::kC) continue;
    const RowKernels fast = RowKernelsFor(level);
    ASSERT_EQ(fast.level, level);
    for (const RowKernel& kernel : kRowKernels) {
      if (kernel.has != nullptr && !kernel.has(fast)) continue;
      std::vector<int32_t> widths(std::begin(kWidths), std::end(kWidths));
      for (int i = 0; i < 20 * Rounds(); ++i) widths.push_back(1 + int32_t(rng() % 200));
      for (int32_t w : widths) {
        const bool extremes = rng() % 3 == 0;
        const PageEndRow got[3] = {PageEndRow(w), PageEndRow(w), PageEndRow(w)};
        std::vector<YccPixel> want[3];
        YccPixel* gotRows[3];
        YccPixel* wantRows[3];
        for (int r = 0; r < 3; ++r) {
          gotRows[r] = got[r].data();
          for (int32_t x = 0; x < w; ++x) gotRows[r][x].y = RandomSample(rng);
          FillChroma(gotRows[r], size_t(w), extremes, rng);
          want[r].assign(gotRows[r], gotRows[r] + w);
          wantRows[r] = want[r].data();
        }
        kernel.run(fast, gotRows, w);
        kernel.reference(c, wantRows, w);
        for (int r = 0; r < 3; ++r)
          for (int32_t x = 0; x < w; ++x) {
            const YccPixel &g = gotRows[r][x], &e = want[r][size_t(x)];
            ASSERT_TRUE(g.y == e.y && g.cb == e.cb && g.cr == e.cr)
                << kernel.name << "_" << CpuLevelName(level) << ", width " << w << ": row " << r
                << " column " << x << " is (" << g.y << ", " << g.cb << ", " << g.cr
                << "), C gives (" << e.y << ", " << e.cb << ", " << e.cr << "); seed " << Seed();
          }
      }
    }
  }
}

// --- Frames: the fused sweep against the reference kernels -----------------

constexpr VerticalMethod kMethods[] = {VerticalMethod::kNone,
                                       VerticalMethod::kProgressiveAverage,
                                       VerticalMethod::kProgressiveWeighted,
                                       VerticalMethod::kInterlaced1,
                                       VerticalMethod::kInterlaced2,
                                       VerticalMethod::kInterlaced3};

const char* MethodName(VerticalMethod m) {
  switch (m) {
    case VerticalMethod::kNone: return "no vertical step";
    case VerticalMethod::kProgressiveAverage: return "ProgressiveAverage";
    case VerticalMethod::kProgressiveWeighted: return "ProgressiveWeighted";
    case VerticalMethod::kInterlaced1: return "InterlacedMethod1";
    case VerticalMethod::kInterlaced2: return "InterlacedMethod2";
    case VerticalMethod::kInterlaced3: return "InterlacedMethod3";
  }
  return "?";
}

// The two steps one after the other, as the reference kernels do them.
void RunReference(const FrameView& f, VerticalMethod m, bool horizontal) {
  switch (m) {
    case VerticalMethod::kNone: break;
    case VerticalMethod::kProgressiveAverage: ProgressiveAverage(f); break;
    case VerticalMethod::kProgressiveWeighted: ProgressiveWeighted(f); break;
    case VerticalMethod::kInterlaced1: InterlacedMethod1(f); break;
    case VerticalMethod::kInterlaced2: InterlacedMethod2(f); break;
    case VerticalMethod::kInterlaced3: InterlacedMethod3(f); break;
  }
  if (horizontal) HorizontalPass(f);
}

struct Geometry {
  int32_t w, h;
};

// Every height from 1 to 16 (all the edge cases of the four-row groups),
// some taller ones, and full HD rows.
std::vector<Geometry> Geometries(std::mt19937& rng) {
  std::vector<Geometry> g;
  for (int32_t h = 1; h <= 16; ++h) g.push_back({RandomWidth(rng), h});
  for (int i = 0; i < 6 * Rounds(); ++i) g.push_back({RandomWidth(rng), 17 + int32_t(rng() % 40)});
  g.push_back({1920, 1 + int32_t(rng() % 12)});
  return g;
}

TEST(Checkasm, FusedSweepMatchesTheReferenceKernels) {
  std::mt19937 rng(Seed() + 1);
  for (CpuLevel level : Levels()) {
    const RowKernels kernels = RowKernelsFor(level);
    ASSERT_EQ(kernels.level, level);
    for (VerticalMethod method : kMethods)
      for (bool horizontal : {false, true}) {
        if (method == VerticalMethod::kNone && !horizontal) continue;
        for (const Geometry& g : Geometries(rng)) {
          const int32_t pitch = g.w + int32_t(rng() % 6);
          const int32_t guard = rng() % 2 == 0 ? 0 : 16;
          GuardedFrame fast(g.w, g.h, pitch, guard, rng);
          if (rng() % 3 == 0) {
            for (int32_t y = 0; y < g.h; ++y) FillChroma(&fast.At(0, y), size_t(g.w), true, rng);
          }
          fast.Snapshot();
          GuardedFrame reference = fast;
          FrameRecord record = fast.Record();
          const FrameView view = FrameView::FromRecord(record);
          {
            GuardedFrame::OutsideUnreadable sealed(fast);
            ReconstructChroma(view, method, horizontal, kernels);
          }
          FrameRecord referenceRecord = reference.Record();
          RunReference(FrameView::FromRecord(referenceRecord), method, horizontal);

          const std::string what = std::string(CpuLevelName(level)) + ", " + MethodName(method) +
                                   (horizontal ? " + horizontal pass" : "") + ", " +
                                   std::to_string(g.w) + "x" + std::to_string(g.h) + " pitch " +
                                   std::to_string(pitch) + " guard " + std::to_string(guard) +
                                   ", seed " + std::to_string(Seed());
          ASSERT_EQ(fast.OutsideChanges(), "") << what;
          ASSERT_EQ(fast.FirstDifference(reference), "") << "first difference; " << what;
        }
      }
  }
}

// Forcing a level gives that level, asking for more than the CPU supports
// gives its best level, and every level above C brings its own version of
// each kernel that every level has (the optional slots are checked by the
// row test above wherever they are set).
TEST(Checkasm, DispatchGivesEachLevelItsOwnKernels) {
  const CpuLevel best = SupportedCpuLevel();
  for (CpuLevel asked : kCpuLevels) {
    SCOPED_TRACE(CpuLevelName(asked));
    const RowKernels got = RowKernelsFor(asked);
    EXPECT_EQ(got.level, asked < best ? asked : best);
    if (got.level == CpuLevel::kC || got.level != asked) continue;
    const RowKernels below = RowKernelsFor(CpuLevel(int32_t(asked) - 1));
    EXPECT_NE(got.avgUp, below.avgUp);
    EXPECT_NE(got.avgDown, below.avgDown);
    EXPECT_NE(got.blend31, below.blend31);
    EXPECT_NE(got.blend53, below.blend53);
    EXPECT_NE(got.horizontal, below.horizontal);
  }
  EXPECT_EQ(BestRowKernels().level, best);
}

// The names QUORVEL_CPU takes, in any case; anything else names no level.
TEST(Dispatch, LevelNames) {
  const struct {
    const char* name;
    bool known;
    CpuLevel level;
  } cases[] = {{"c", true, CpuLevel::kC},        {"C", true, CpuLevel::kC},
               {"sse2", true, CpuLevel::kSSE2},  {"Sse2", true, CpuLevel::kSSE2},
               {"avx2", true, CpuLevel::kAVX2},  {"AVX512", true, CpuLevel::kAVX512},
               {"", false, CpuLevel::kC},        {"sse", false, CpuLevel::kC},
               {"sse2 ", false, CpuLevel::kC},   {"avx", false, CpuLevel::kC},
               {"avx5122", false, CpuLevel::kC}, {"x", false, CpuLevel::kC}};
  for (const auto& c : cases) {
    CpuLevel level = CpuLevel(-1);
    EXPECT_EQ(CpuLevelFromName(c.name, &level), c.known) << '"' << c.name << '"';
    EXPECT_EQ(level, c.known ? c.level : CpuLevel(-1)) << '"' << c.name << '"';
  }
  for (CpuLevel l : kCpuLevels) {
    CpuLevel back = CpuLevel(-1);
    EXPECT_TRUE(CpuLevelFromName(CpuLevelName(l), &back));
    EXPECT_EQ(back, l);
  }
}

}  // namespace
}  // namespace quorvel::test
