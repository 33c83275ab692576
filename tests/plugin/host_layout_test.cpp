// A host that knows the records only as rows of slots in memory, the way the
// 32-bit host does: the table is 35 slots, the frame record 6, each 32 bits.
// Built with wider pointers, the integer slots stay 32-bit, every other slot
// takes the pointer width, and each sits at its natural alignment. Offsets
// here come from that rule alone, not from the plug-in's declarations, so in
// a 32-bit build the table and the frame record are read and written at the
// host's exact byte offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plugin_under_test.h"

namespace quorvel::test {
namespace {

using Bytes = std::vector<unsigned char>;

struct SlotLayout {
  std::vector<size_t> offset, width;
  size_t size = 0;

  SlotLayout(size_t slots, std::initializer_list<size_t> int32Slots) {
    size_t at = 0, align = 4;
    for (size_t i = 0; i < slots; ++i) {
      bool isInt = false;
      for (size_t k : int32Slots) isInt = isInt || k == i;
      const size_t w = isInt ? 4 : sizeof(void*);
      at = (at + w - 1) / w * w;
      offset.push_back(at);
      width.push_back(w);
      at += w;
      align = std::max(align, w);
    }
    size = (at + align - 1) / align * align;
  }

  // Slot i as an unsigned number (a pointer slot's address, or a 32-bit field).
  uintptr_t Get(const unsigned char* record, size_t i) const {
    if (width[i] == 4) {
      uint32_t v;
      std::memcpy(&v, record + offset[i], 4);
      return v;
    }
    uintptr_t v;
    std::memcpy(&v, record + offset[i], sizeof v);
    return v;
  }
  void Set(unsigned char* record, size_t i, uintptr_t v) const {
    if (width[i] == 4) {
      const uint32_t v32 = uint32_t(v);
      std::memcpy(record + offset[i], &v32, 4);
    } else {
      std::memcpy(record + offset[i], &v, sizeof v);
    }
  }
};

const SlotLayout kTableSlots(35, {0, 4, 9});
const SlotLayout kFrameSlots(6, {0, 2, 3, 4, 5});

enum Slot : size_t {
  kFlags = 0,
  kName = 3,
  kSliderCount = 4,
  kSliderLabels = 5,
  kSliderDefaults = 6,
  kSliderMins = 7,
  kSliderMaxs = 8,
  kCheckCount = 9,
  kCheckLabels = 10,
  kCheckDefaults = 11,
  kProcessFrame = 12,
  kSliderValues = 17,
  kCheckValues = 18,
  kInfo = 21,
};

const unsigned char* PluginTableBytes() {
  return reinterpret_cast<const unsigned char*>(Plugin().Export()());
}

std::string Text(uintptr_t address) { return reinterpret_cast<const char*>(address); }

// The n-th element of an array of pointers or of 32-bit integers.
std::string TextAt(uintptr_t array, size_t n) {
  uintptr_t p;
  std::memcpy(&p, reinterpret_cast<const unsigned char*>(array) + n * sizeof(void*), sizeof p);
  return Text(p);
}
int32_t IntAt(uintptr_t array, size_t n) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(array) + n * 4, 4);
  return v;
}

TEST(HostLayout, TheTableReadsRightSlotBySlot) {
  if (sizeof(void*) == 4) {  // the host's own sizes
    ASSERT_EQ(kTableSlots.size, 140u);
    ASSERT_EQ(kFrameSlots.size, 24u);
  }
  const unsigned char* t = PluginTableBytes();
  EXPECT_EQ(kTableSlots.Get(t, kFlags), 0x00040000u);
  EXPECT_EQ(Text(kTableSlots.Get(t, kName)), "Quorvel");
  EXPECT_EQ(kTableSlots.Get(t, kSliderCount), 1u);
  EXPECT_EQ(TextAt(kTableSlots.Get(t, kSliderLabels), 0), "\x8F\x63");  // 縦
  EXPECT_EQ(IntAt(kTableSlots.Get(t, kSliderDefaults), 0), 0);
  EXPECT_EQ(IntAt(kTableSlots.Get(t, kSliderMins), 0), 0);
  EXPECT_EQ(IntAt(kTableSlots.Get(t, kSliderMaxs), 0), 3);
  EXPECT_EQ(kTableSlots.Get(t, kCheckCount), 2u);
  EXPECT_EQ(TextAt(kTableSlots.Get(t, kCheckLabels), 0), "\x89\xA1\x95\xE2\x8A\xD4");  // 横補間
  EXPECT_EQ(TextAt(kTableSlots.Get(t, kCheckLabels), 1),
            "\x83\x76\x83\x8D\x83\x4F\x83\x8C\x83\x62\x83\x56\x83\x75");  // プログレッシブ
  EXPECT_EQ(IntAt(kTableSlots.Get(t, kCheckDefaults), 0), 0);
  EXPECT_EQ(IntAt(kTableSlots.Get(t, kCheckDefaults), 1), 0);
  EXPECT_NE(kTableSlots.Get(t, kProcessFrame), 0u);
  // Quorvelフィルタ version 0.02 by Denrak
  EXPECT_EQ(Text(kTableSlots.Get(t, kInfo)),
            "Quorvel\x83\x74\x83\x42\x83\x8B\x83\x5E version 0.02 by Denrak");
  for (size_t i : {1, 2, 13, 14, 15, 16, 17, 18, 19, 20}) EXPECT_EQ(kTableSlots.Get(t, i), 0u) << i;
  for (size_t i = 22; i < 35; ++i) EXPECT_EQ(kTableSlots.Get(t, i), 0u) << i;
}

Plane PlaneOf(GuardedFrame& f, int16_t YccPixel::*component) {
  Plane p{f.w(), f.h(), std::vector<int32_t>(size_t(f.w()) * size_t(f.h()))};
  for (int32_t y = 0; y < f.h(); ++y)
    for (int32_t x = 0; x < f.w(); ++x) p(x, y) = f.At(x, y).*component;
  return p;
}

// Every setting the controls offer, on random frames handed over as byte
// records: a copy of the plug-in's table with the value slots pointing at the
// controls, and a frame record with the host's own values in its host slots.
TEST(HostLayout, RandomFramesThroughByteRecordsMatchTheModel) {
  using Callback = int32_t(QUORVEL_CDECL*)(void* table, void* frame);
  std::mt19937 rng(20240611);
  for (int32_t vertical = 0; vertical <= 3; ++vertical)
    for (int32_t horizontal = 0; horizontal <= 1; ++horizontal)
      for (int32_t progressive = 0; progressive <= 1; ++progressive)
        for (int round = 0; round < 128; ++round) {
          const int32_t w = 1 + int32_t(rng() % 40);
          const int32_t h = 1 + int32_t(rng() % 40);
          const int32_t pitch = w + int32_t(rng() % 6);
          GuardedFrame frame(w, h, pitch, 16, rng);
          SCOPED_TRACE("vertical " + std::to_string(vertical) + " horizontal " +
                       std::to_string(horizontal) + " progressive " + std::to_string(progressive) +
                       ", " + std::to_string(w) + "x" + std::to_string(h) + " pitch " +
                       std::to_string(pitch) + ", round " + std::to_string(round));
          const host::Controls c{vertical, horizontal, progressive};
          const Plane cb = ModelFilter(PlaneOf(frame, &YccPixel::cb), c);
          const Plane cr = ModelFilter(PlaneOf(frame, &YccPixel::cr), c);

          int32_t sliders[1] = {vertical};
          int32_t checks[2] = {horizontal, progressive};
          Bytes table(PluginTableBytes(), PluginTableBytes() + kTableSlots.size);
          kTableSlots.Set(table.data(), kSliderValues, reinterpret_cast<uintptr_t>(sliders));
          kTableSlots.Set(table.data(), kCheckValues, reinterpret_cast<uintptr_t>(checks));
          Bytes record(kFrameSlots.size, 0xEE);
          kFrameSlots.Set(record.data(), 0, 0x5A5A5A5A);
          kFrameSlots.Set(record.data(), 1, reinterpret_cast<uintptr_t>(frame.Pixels()));
          kFrameSlots.Set(record.data(), 2, 0x3C3C3C3C);
          kFrameSlots.Set(record.data(), 3, uint32_t(w));
          kFrameSlots.Set(record.data(), 4, uint32_t(h));
          kFrameSlots.Set(record.data(), 5, uint32_t(pitch));
          const Bytes tableBefore = table, recordBefore = record;

          // The slot's callback, called the way this program calls into the
          // plug-in (through the PE32 loader's trampoline when it runs the DLL).
          ASSERT_EQ(kTableSlots.Get(table.data(), kProcessFrame),
                    reinterpret_cast<uintptr_t>(Plugin().Table().processFrame));
          const auto callback = reinterpret_cast<Callback>(Plugin().ProcessFrame());
          ASSERT_EQ(callback(table.data(), record.data()), 1);
          ASSERT_EQ(table, tableBefore);
          ASSERT_EQ(record, recordBefore);
          ASSERT_EQ(sliders[0], vertical);
          ASSERT_EQ(checks[0], horizontal);
          ASSERT_EQ(checks[1], progressive);
          ASSERT_EQ(frame.OutsideChanges(), "");
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
              ASSERT_EQ(frame.At(x, y).cb, cb(x, y)) << "Cb at x " << x << " y " << y;
              ASSERT_EQ(frame.At(x, y).cr, cr(x, y)) << "Cr at x " << x << " y " << y;
            }
        }
}

}  // namespace
}  // namespace quorvel::test
