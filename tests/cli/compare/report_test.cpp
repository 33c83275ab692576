#include "cli/compare/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel::cli {
namespace {

// A score under the interlaced spread, as for interlaced material.
SettingScore Score(int32_t vertical, bool horizontal, bool progressiveRule, double cb, double cr,
                   double gain, bool interlacedSpread = true) {
  SettingScore s;
  s.setting = Setting{vertical, horizontal, progressiveRule, interlacedSpread};
  s.cbPsnr = cb;
  s.crPsnr = cr;
  s.chromaPsnr = (cb + cr) / 2;
  s.gain = gain;
  return s;
}

CompareSummary Summary() {
  CompareSummary m;
  m.source = "clip.y4m";
  m.width = 64;
  m.height = 48;
  m.bitDepth = 10;
  m.frames = 1;
  m.interlaced = true;
  return m;
}

TEST(CompareReport, TableBestFirstWithTheRecommendation) {
  const std::vector<SettingScore> scores = {
      Score(3, true, false, INFINITY, 40.126, INFINITY),
      Score(1, false, true, 31.5, 30.25, 1.5),
      Score(0, false, false, 30, 29.75, 0),
  };
  EXPECT_EQ(
      FormatTable(Summary(), scores),
      "quorvel compare: clip.y4m, 64x48 10-bit, 1 frame, interlaced\n"
      "Chroma subsampled to 4:2:0, rebuilt under each setting, PSNR against the 4:4:4 "
      "source\n"
      "(all frames, peak 1023); gain over plain repetition. Best first.\n"
      "\n"
      "  setting                                          Cb PSNR   Cr PSNR       gain   quorvel "
      "options\n"
      "  vertical 3, horizontal on, interlaced rule      exact dB  40.13 dB    +inf dB   -v 3 -H "
      "--interlaced\n"
      "  vertical 1, horizontal off, progressive rule    31.50 dB  30.25 dB   +1.50 dB   -v 1 "
      "--interlaced --rule progressive\n"
      "  vertical 0, horizontal off (plain repetition)   30.00 dB  29.75 dB   +0.00 dB   -v 0 "
      "--interlaced\n"
      "\n"
      "Recommended: vertical 3, horizontal on, interlaced rule, +inf dB over plain "
      "repetition (quorvel -v 3 -H --interlaced; in the host \xe7\xb8\xa6 3, "
      "\xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 on, "
      "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb7\xe3\x83\x96 "
      "off).\n");  // 縦, 横補間, プログレッシブ
}

TEST(CompareReport, RecommendationNamesOptionsAndControls) {
  struct Case {
    std::vector<SettingScore> scores;
    std::string text;
  };
  const std::string plain =
      "Recommended: plain repetition (quorvel -v 0 --interlaced; in the host \xe7\xb8\xa6 0, "
      "\xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 off); no setting improves on it for this material.";
  const Case cases[] = {
      {{}, "No frames, no recommendation."},
      {{Score(0, false, false, 30, 30, 0), Score(1, true, true, 20, 20, -10)}, plain},
      {{Score(2, true, false, 30, 30, 0)}, plain},  // a tie is no improvement
      {{Score(0, true, false, 31, 31, 0.25)},
       "Recommended: vertical 0, horizontal on, +0.25 dB over plain repetition (quorvel -v 0 -H "
       "--interlaced; in the host \xe7\xb8\xa6 0, \xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 on)."},
      {{Score(2, false, false, 31, 31, 1)},
       "Recommended: vertical 2, horizontal off, interlaced rule, +1.00 dB over plain repetition "
       "(quorvel -v 2 --interlaced; in the host \xe7\xb8\xa6 2, "
       "\xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 off, "
       "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb7\xe3\x83\x96 "
       "off)."},
  };
  for (const Case& c : cases) EXPECT_EQ(Recommendation(c.scores), c.text);
}

TEST(CompareReport, JsonNullsForInfinityAndEscapedNames) {
  CompareSummary m = Summary();
  m.source = "a \"b\"\\c\n";
  m.frames = 2;
  m.interlaced = false;
  const std::vector<SettingScore> scores = {Score(2, false, true, INFINITY, 41, INFINITY, false),
                                            Score(0, false, false, 40, 40.5, 0, false)};
  EXPECT_EQ(FormatJson(m, scores),
            "{\n"
            "  \"source\": \"a \\\"b\\\"\\\\c\\u000a\",\n"
            "  \"width\": 64,\n"
            "  \"height\": 48,\n"
            "  \"bitDepth\": 10,\n"
            "  \"frames\": 2,\n"
            "  \"scan\": \"progressive\",\n"
            "  \"settings\": [\n"
            "    {\"vertical\": 2, \"horizontal\": false, \"rule\": \"progressive\", \"name\": "
            "\"vertical 2, horizontal off, progressive rule\", \"options\": [\"-v\", \"2\", "
            "\"--progressive\"], \"cbPsnr\": null, \"crPsnr\": "
            "41.0000, \"chromaPsnr\": null, \"gain\": null},\n"
            "    {\"vertical\": 0, \"horizontal\": false, \"rule\": null, \"name\": \"vertical 0, "
            "horizontal off\", \"options\": [\"-v\", \"0\", \"--progressive\"], \"cbPsnr\": "
            "40.0000, \"crPsnr\": 40.5000, \"chromaPsnr\": 40.2500, "
            "\"gain\": 0.0000}\n"
            "  ],\n"
            "  \"recommendation\": \"Recommended: vertical 2, horizontal off, progressive rule, "
            "+inf dB over plain repetition (quorvel -v 2 --progressive; in the host "
            "\xe7\xb8\xa6 2, \xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 off, "
            "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb7\xe3\x83\x96 "
            "on).\"\n"
            "}\n");
  EXPECT_EQ(FormatJson(m, {}).find("\"settings\": [],\n"), FormatJson(m, {}).find("\"settings\""));
}

TEST(CompareReport, Figures) {
  EXPECT_EQ(FormatPsnr(23.814), "23.81");
  EXPECT_EQ(FormatPsnr(INFINITY), "exact");
  EXPECT_EQ(FormatGain(0.894), "+0.89");
  EXPECT_EQ(FormatGain(-0.4), "-0.40");
  EXPECT_EQ(FormatGain(INFINITY), "+inf");
  EXPECT_EQ(FormatGain(-INFINITY), "-inf");
}

}  // namespace
}  // namespace quorvel::cli
