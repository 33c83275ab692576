// A frame buffer for tests and benchmarks: the picture sits inside a larger
// allocation whose bytes outside the picture's chroma (luma, padding columns,
// guard pixels before and after) must survive any processing.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plugin/records.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace quorvel::test {

// Random 16-bit chroma with extremes mixed in often enough to matter.
inline int16_t RandomSample(std::mt19937& rng) {
  static const int16_t kExtremes[] = {-32768, 32767, -1, 0, 1, -32767, 32766};
  if (rng() % 4 == 0) return kExtremes[rng() % (sizeof kExtremes / sizeof kExtremes[0])];
  return static_cast<int16_t>(rng());
}

class GuardedFrame {
 public:
  // The allocation is guard pixels, then h rows of `pitch` pixels with the
  // last row cut at w, then guard pixels: with guard == 0 it ends exactly at
  // the last picture pixel, so a sanitizer catches a read past it.
  GuardedFrame(int32_t w, int32_t h, int32_t pitch, int32_t guard, std::mt19937& rng)
      : w_(w), h_(h), pitch_(pitch), guard_(guard) {
    const size_t picture = (w > 0 && h > 0) ? size_t(h - 1) * size_t(pitch) + size_t(w) : 0;
    buffer_.resize(size_t(guard) * 2 + picture);
    for (auto& p : buffer_) p = YccPixel{RandomSample(rng), RandomSample(rng), RandomSample(rng)};
    before_ = buffer_;
  }

  YccPixel* Pixels() { return buffer_.data() + guard_; }
  YccPixel& At(int32_t x, int32_t y) { return Pixels()[ptrdiff_t(y) * pitch_ + x]; }
  int32_t w() const { return w_; }
  int32_t h() const { return h_; }
  int32_t pitch() const { return pitch_; }

  FrameRecord Record() {
    FrameRecord r{};
    r.host0 = 0x5A5A5A5A;
    r.pixels = Pixels();
    r.host8 = 0x3C3C3C3C;
    r.w = w_;
    r.h = h_;
    r.pitch = pitch_;
    return r;
  }

  // Takes the current contents as the "before" state.
  void Snapshot() { before_ = buffer_; }
  const YccPixel& Before(int32_t x, int32_t y) const {
    return before_[size_t(guard_) + size_t(y) * size_t(pitch_) + size_t(x)];
  }

  // Empty when both allocations hold the same bytes; otherwise names the
  // first pixel that differs. Both frames must have the same geometry.
  std::string FirstDifference(const GuardedFrame& other) const {
    for (size_t i = 0; i < buffer_.size(); ++i) {
      if (std::memcmp(&buffer_[i], &other.buffer_[i], sizeof(YccPixel)) != 0) return Where(i);
    }
    return {};
  }

  // In AddressSanitizer builds, while an instance lives, every byte of the
  // allocation outside the picture's rows (guards, columns w .. pitch-1) is
  // unaddressable, so a kernel that even reads there is stopped with a report.
  // The sanitizer works in 8-byte granules: a granule shared with the picture
  // stays readable. Nothing else may touch the frame meanwhile.
  class OutsideUnreadable {
   public:
    explicit OutsideUnreadable(GuardedFrame& f) : f_(f) { f_.Poison(true); }
    ~OutsideUnreadable() { f_.Poison(false); }
    OutsideUnreadable(const OutsideUnreadable&) = delete;
    OutsideUnreadable& operator=(const OutsideUnreadable&) = delete;

   private:
    GuardedFrame& f_;
  };

  // True when any byte of the allocation differs from the last snapshot.
  bool ChangedAnywhere() const {
    return std::memcmp(buffer_.data(), before_.data(), buffer_.size() * sizeof(YccPixel)) != 0;
  }

  // Empty when every byte outside the picture's chroma is as it was at the
  // last snapshot; otherwise names the first place that changed.
  std::string OutsideChanges() const {
    const size_t start = size_t(guard_);
    for (size_t i = 0; i < buffer_.size(); ++i) {
      const YccPixel& now = buffer_[i];
      const YccPixel& was = before_[i];
      if (now.y != was.y) return "luma changed at pixel " + Where(i);
      const bool inside = i >= start && (i - start) % size_t(pitch_) < size_t(w_) &&
                          (i - start) / size_t(pitch_) < size_t(h_);
      if (!inside && (now.cb != was.cb || now.cr != was.cr)) {
        return "chroma outside the picture changed at " + Where(i);
      }
    }
    return {};
  }

 private:
  void Poison(bool on) {
#if defined(__SANITIZE_ADDRESS__)
    const auto mark = [on](const YccPixel* begin, const YccPixel* end) {
      if (begin >= end) return;
      const size_t bytes = size_t(end - begin) * sizeof(YccPixel);
      if (on) ASAN_POISON_MEMORY_REGION(begin, bytes);
      else ASAN_UNPOISON_MEMORY_REGION(begin, bytes);
    };
    const YccPixel* all = buffer_.data();
    const YccPixel* picture = Pixels();
    mark(all, picture);
    for (int32_t y = 0; y + 1 < h_; ++y) {
      mark(picture + ptrdiff_t(y) * pitch_ + w_, picture + ptrdiff_t(y + 1) * pitch_);
    }
    mark(picture + (h_ > 0 ? ptrdiff_t(h_ - 1) * pitch_ + w_ : 0), all + buffer_.size());
#else
    (void)on;
#endif
  }

  std::string Where(size_t i) const {
    if (i < size_t(guard_)) return "guard before, index " + std::to_string(i);
    const size_t k = i - size_t(guard_);
    if (k >= size_t(h_) * size_t(pitch_) - size_t(pitch_ - w_))
      return "(guard after the picture, index " + std::to_string(k) + ")";
    const size_t x = k % size_t(pitch_);
    return "(x " + std::to_string(x) + ", y " + std::to_string(k / size_t(pitch_)) +
           (x >= size_t(w_) ? ", right of the picture)" : ")");
  }

  int32_t w_, h_, pitch_, guard_;
  std::vector<YccPixel> buffer_;
  std::vector<YccPixel> before_;
};

}  // namespace quorvel::test
