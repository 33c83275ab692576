/*
 * Checks the table the plug-in hands to its host: that its address stays the same between calls,
 * that its slots hold the expected registration values, and that filtering leaves it alone. The
 * last test calls the frame callback with a private copy of the table whose value slots point at
 * local arrays. TableImage flattens the plug-in's own table before and after those calls, so the
 * two images can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/plugin_under_test.h"

namespace quorvel::test {
namespace {

// Constructing std::string from a null pointer is undefined, so a null label becomes text that
// fails the comparison with a readable message.
std::string Bytes(const char* s) { return s == nullptr ? "(null)" : std::string(s); }

TEST(FilterTable, ExportReturnsOneStableAddress) {
  auto fn = Plugin().Export();
  FilterTable* first = fn();
  EXPECT_EQ(first, fn());
  EXPECT_EQ(first, &Plugin().Table());
}

TEST(FilterTable, HoldsTheRegistrationValues) {
  const FilterTable& t = Plugin().Table();
  EXPECT_EQ(t.flags, 0x00040000);
  EXPECT_EQ(t.field1, 0);
  EXPECT_EQ(t.field2, 0);
  EXPECT_EQ(Bytes(t.name), "Quorvel");

  // ASSERT stops the test here, before the label and range arrays are indexed on the strength of a
  // wrong count.
  ASSERT_EQ(t.sliderCount, 1);
  EXPECT_EQ(Bytes(t.sliderLabels[0]), "\x8F\x63");  // 縦
  EXPECT_EQ(t.sliderDefaults[0], 0);
  EXPECT_EQ(t.sliderMins[0], 0);
  EXPECT_EQ(t.sliderMaxs[0], 3);

  ASSERT_EQ(t.checkCount, 2);
  EXPECT_EQ(Bytes(t.checkLabels[0]), "\x89\xA1\x95\xE2\x8A\xD4");  // 横補間
  EXPECT_EQ(Bytes(t.checkLabels[1]),
            "\x83\x76\x83\x8D\x83\x4F\x83\x8C\x83\x62\x83\x56\x83\x75");  // プログレッシブ
  EXPECT_EQ(t.checkDefaults[0], 0);
  EXPECT_EQ(t.checkDefaults[1], 0);

  EXPECT_NE(t.processFrame, nullptr);
  // Null in the plug-in's own table; a caller supplies the current control values through a copy,
  // as the last test does.
  EXPECT_EQ(t.sliderValues, nullptr);
  EXPECT_EQ(t.checkValues, nullptr);
  // Quorvelフィルタ version 0.02 by Denrak
  EXPECT_EQ(Bytes(t.info), "Quorvel\x83\x74\x83\x42\x83\x8B\x83\x5E version 0.02 by Denrak");

  for (intptr_t f : t.fields13to16) EXPECT_EQ(f, 0);
  for (intptr_t f : t.fields19to20) EXPECT_EQ(f, 0);
  for (intptr_t f : t.fields22to34) EXPECT_EQ(f, 0);
}

// Everything the table points at, flattened, so a write anywhere shows.
std::vector<char> TableImage(const FilterTable& t) {
  // Copies the struct's own bytes, pointer values included, so a redirected pointer shows as well
  // as changed data behind it.
  std::vector<char> img(reinterpret_cast<const char*>(&t), reinterpret_cast<const char*>(&t + 1));
  auto add = [&](const void* p, size_t n) {
    img.insert(img.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
  };
  add(t.name, std::strlen(t.name) + 1);
  add(t.info, std::strlen(t.info) + 1);
  add(t.sliderLabels[0], std::strlen(t.sliderLabels[0]) + 1);
  for (int i = 0; i < 2; ++i) add(t.checkLabels[i], std::strlen(t.checkLabels[i]) + 1);
  // One 32-bit slider takes 4 bytes and two checks take 8; these sizes and the label loop must
  // follow the table's counts.
  add(t.sliderDefaults, 4);
  add(t.sliderMins, 4);
  add(t.sliderMaxs, 4);
  add(t.checkDefaults, 8);
  return img;
}

TEST(FilterTable, NeitherTheTableNorTheRecordsAreWritten) {
  const auto before = TableImage(Plugin().Table());
  std::mt19937 rng(7);
  for (int32_t vertical = 0; vertical <= 3; ++vertical) {
    for (int32_t progressive = 0; progressive <= 1; ++progressive) {
      GuardedFrame frame(10, 12, 13, 8, rng);
      int32_t sliders[1] = {vertical};
      int32_t checks[2] = {1, progressive};
      // The copy is shallow: its labels and default arrays are still the plug-in's, so a write
      // through it shows in TableImage.
      FilterTable filter = Plugin().Table();
      filter.sliderValues = sliders;
      filter.checkValues = checks;
      FrameRecord record = frame.Record();
      const FilterTable filterBefore = filter;
      const FrameRecord recordBefore = record;

      EXPECT_EQ(Plugin().ProcessFrame()(&filter, &record), 1);
      EXPECT_EQ(std::memcmp(&filter, &filterBefore, sizeof filter), 0);
      EXPECT_EQ(std::memcmp(&record, &recordBefore, sizeof record), 0);
      EXPECT_EQ(sliders[0], vertical);
      EXPECT_EQ(checks[0], 1);
      EXPECT_EQ(checks[1], progressive);
    }
  }
  EXPECT_EQ(TableImage(Plugin().Table()), before);
}

}  // namespace
}  // namespace quorvel::test
