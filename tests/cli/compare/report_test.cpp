#include "cli/compare/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::cli {
namespace {

// A score under the interlaced spread, as for interlaced material.
SettingScore Score(int32_t vertical, bool horizontal, bool progressiveRule, double cb, double cr,
                   double gain, bool interlacedSpread = true) {
  SettingScore s;
  // Filled by position, so the order here must stay that of Setting's members: vertical,
  // horizontal, progressive rule, interlaced spread.
  s.setting = Setting{vertical, horizontal, progressiveRule, interlacedSpread};
  s.cbPsnr = cb;
  s.crPsnr = cr;
  // The plain mean of the two figures in dB: 40 and 40.5 give 40.25. If one is infinite the mean
  // is too, which the JSON test relies on.
  s.chromaPsnr = (cb + cr) / 2;
  // Taken as given, not worked out from the PSNRs, so a case can state a tie or an infinite gain
  // directly.
  s.gain = gain;
  return s;
}

// A measured, interlaced clip; tests that need a progressive or an estimated one change the copy
// they get.
CompareSummary Summary() {
  CompareSummary m;
  m.source = "clip.y4m";
  m.width = 64;
  m.height = 48;
  // Sets the peak that the table quotes: 2^10 - 1 = 1023.
  m.bitDepth = 10;
  m.frames = 1;
  m.interlaced = true;
  return m;
}

TEST(CompareReport, TableBestFirstWithTheRecommendation) {
  // Listed best first already, in the order the rows are expected. The three cover an infinite Cb
  // PSNR and gain, a rule that differs from the spread, and plain repetition with a gain of zero.
  const std::vector<SettingScore> scores = {
      Score(3, true, false, INFINITY, 40.126, INFINITY),
      Score(1, false, true, 31.5, 30.25, 1.5),
      Score(0, false, false, 30, 29.75, 0),
  };
  // Compared whole, so column widths and line breaks count. 40.126 rounds to 40.13, and an
  // infinite PSNR reads "exact" while an infinite gain reads "+inf". The second row pairs the
  // progressive rule with the interlaced spread, so its options need --rule progressive as well;
  // where rule and spread agree, --interlaced is enough. The escaped bytes are the UTF-8 names of
  // the host's controls.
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
  // Shared by two cases: repetition ranked first, and another setting ranked first with a gain of
  // exactly 0.
  const std::string plain =
      "Recommended: plain repetition (quorvel -v 0 --interlaced; in the host \xe7\xb8\xa6 0, "
      "\xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 off); no setting improves on it for this material.";
  // The first score decides the text. With vertical 0 and horizontal on, neither the rule nor the
  // host's third control is mentioned; with vertical 2 both are. An empty list must give a
  // sentence of its own, as there is no first score to read.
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
  for (const Case& c : cases) EXPECT_EQ(Recommendation(Summary(), c.scores), c.text);
}

TEST(CompareReport, JsonNullsForInfinityAndEscapedNames) {
  CompareSummary m = Summary();
  m.source = "a \"b\"\\c\n";
  m.frames = 2;
  m.interlaced = false;
  // Cb is infinite and Cr is 41, so the mean and the gain are infinite too: three nulls beside one
  // number, since JSON has no infinity. The last argument turns the interlaced spread off, which
  // makes the options say --progressive.
  const std::vector<SettingScore> scores = {Score(2, false, true, INFINITY, 41, INFINITY, false),
                                            Score(0, false, false, 40, 40.5, 0, false)};
  // The rule is null for vertical 0, where the name leaves it out as well. Two frames and a
  // progressive scan also change the header fields from the base summary.
  EXPECT_EQ(
      FormatJson(m, scores),
      "{\n"
      "  \"source\": \"a \\\"b\\\"\\\\c\\u000a\",\n"
      "  \"width\": 64,\n"
      "  \"height\": 48,\n"
      "  \"bitDepth\": 10,\n"
      "  \"frames\": 2,\n"
      "  \"scan\": \"progressive\",\n"
      "  \"settings\": [\n"
      "    {\"vertical\": 2, \"horizontal\": false, \"rule\": \"progressive\", \"spread\": "
      "\"progressive\", \"name\": "
      "\"vertical 2, horizontal off, progressive rule\", \"options\": [\"-v\", \"2\", "
      "\"--progressive\"], \"cbPsnr\": null, \"crPsnr\": "
      "41.0000, \"chromaPsnr\": null, \"gain\": null},\n"
      "    {\"vertical\": 0, \"horizontal\": false, \"rule\": null, \"spread\": \"progressive\", "
      "\"name\": \"vertical 0, "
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
  // Both searches must stop at the same offset, so an empty list closes right after its key, on
  // the same line.
  EXPECT_EQ(FormatJson(m, {}).find("\"settings\": [],\n"), FormatJson(m, {}).find("\"settings\""));
}

// Without the original: the reading and its evidence, the tag's
// disagreement, estimates labelled as such, and the host told how to take
// the clip.
TEST(CompareReport, EstimatedFromTheStreamAlone) {
  CompareSummary m = Summary();
  m.estimated = true;
  m.scored = 16;
  m.siting = "420jpeg";
  // At odds with the bottom-first reading set below, which brings out the sentence about the tag.
  m.tag = 'p';
  m.reading.scan = ScanVerdict::Scan::kInterlaced;
  m.reading.order = 'b';
  // Of 40 frames, 30 + 2 = 32 show motion that tells, and 30 / 32 = 0.9375 of those are
  // interlaced: 94% in the table, the full fraction in JSON. The other 8 count as examined but not
  // as evidence.
  m.reading.examined = 40;
  m.reading.bottomFirst = 30;
  m.reading.progressive = 2;
  const std::vector<SettingScore> scores = {Score(3, false, false, 31, 31, 1),
                                            Score(0, false, false, 30, 30, 0)};
  const std::string table = FormatTable(m, scores);
  for (const char* text :
       {"Scan read from the pictures: interlaced, bottom field first (32 of 40 frames examined "
        "show motion that tells, 94% of them interlaced).\n",
        "The stream's I tag says progressive (Ip), its pictures interlaced, bottom field first: "
        "the options below name the scan, which overrides the tag.\n",
        "(siting of C420jpeg)", "Cb est.", "16 frames across the clip",
        "+1.00 dB over plain repetition (estimated from luma) (quorvel -v 3 --interlaced; in the "
        "host, with the clip taken as interlaced, \xe7\xb8\xa6 3,"})
    EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
  const std::string json = FormatJson(m, scores);
  EXPECT_NE(json.find("\"detection\": {\"reading\": \"interlaced\", \"fieldOrder\": \"bottom\", "
                      "\"tag\": \"p\", \"tagAgrees\": false, \"framesExamined\": 40, "
                      "\"framesWithEvidence\": 32, \"interlacedShare\": 0.9375"),
            std::string::npos)
      << json;
  // Now the tag agrees with the reading, so the sentence about it must go. The json string above
  // was made before this change.
  m.tag = 'b';
  EXPECT_EQ(FormatTable(m, scores).find("I tag says"), std::string::npos);
  const char* orderPooled =
      "No frame that tells reads a field order: it is read from the faint motion of the others "
      "together.\n";
  EXPECT_EQ(FormatTable(m, scores).find(orderPooled), std::string::npos);
  EXPECT_NE(json.find("\"orderPooled\": false"), std::string::npos) << json;
  // This flag alone brings out the sentence on the pooled order; "pooled" itself stays false, so
  // the two are reported separately.
  m.reading.orderPooled = true;
  EXPECT_NE(FormatTable(m, scores).find(orderPooled), std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"pooled\": false, \"orderPooled\": true"),
            std::string::npos);
}

// Which stand-ins ranked and why, and a still clip's subsampling with its
// evidence, in the table and in JSON.
TEST(CompareReport, SaysWhichStandInsRankedAndHowAStillClipWasMade) {
  CompareSummary m = Summary();
  m.estimated = true;
  m.scored = 8;
  m.reading.scan = ScanVerdict::Scan::kStill;
  // Printed with two decimals in the table and four in JSON.
  m.chromaDisagreement = 0.8;
  m.rankedByBoth = true;
  m.subsampling.read = true;
  m.subsampling.byFields = 0.61;
  m.subsampling.wholeFrames = 0.13;
  const std::vector<SettingScore> scores = {Score(3, false, false, 31, 31, 1),
                                            Score(0, false, false, 30, 30, 0)};
  const std::string table = FormatTable(m, scores);
  for (const char* text :
       {"finds the luma's choice 0.80 dB worse than its own: colour\nedges the luma lacks, so "
        "both rank.\n",
        "Its chroma reads as made field by field: its alternating lines follow the luma's made "
        "that way (correlation 0.61, against 0.13 made from whole frames).\n",
        "Estimated from luma and chroma:", "(estimated from luma and chroma)"})
    EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
  const std::string json = FormatJson(m, scores);
  for (const char* text :
       {"\"estimatedFrom\": \"luma and chroma\",\n  \"chromaDisagreement\": 0.8000,\n",
        "\"subsampling\": {\"madeBy\": \"fields\", \"clear\": true, \"fieldsCorrelation\": 0.6100, "
        "\"framesCorrelation\": 0.1300}},\n"})
    EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;

  // Made field by field: the luma and the chroma corrected for scale rank
  // together, which the header says in place of the disagreement.
  m.rankedByBoth = false;
  // Scale correction by itself is enough for the report to say "luma and chroma", with
  // rankedByBoth now off.
  m.scaleCorrected = true;
  const std::string corrected = FormatTable(m, scores);
  for (const char* text :
       {"Made field by field, the chroma ranks with the luma (weight 0.5): the chroma subsampled "
        "once\nmore as it was made, its score corrected for scale by 0.5 of the luma's change",
        "weighed as above", "(estimated from luma and chroma)"})
    EXPECT_NE(corrected.find(text), std::string::npos) << text << "\n" << corrected;
  EXPECT_EQ(corrected.find("finds the luma's choice"), std::string::npos) << corrected;
  EXPECT_NE(FormatJson(m, scores).find("\"estimatedFrom\": \"luma and chroma\""),
            std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"scaleCorrected\": true,"), std::string::npos);
  m.scaleCorrected = false;
  EXPECT_NE(FormatJson(m, scores).find("\"scaleCorrected\": false,"), std::string::npos);

  // With both flags off the luma ranks alone: the disagreement is still reported, but without the
  // clause about colour edges.
  m.chromaDisagreement = 0.2;
  // Now 0.13 by fields against 0.61 from whole frames, so the reading turns round and the larger
  // correlation is still quoted first.
  std::swap(m.subsampling.byFields, m.subsampling.wholeFrames);
  const std::string lumaTable = FormatTable(m, scores);
  for (const char* text :
       {"finds the luma's choice 0.20 dB worse than its own.\n",
        "Its chroma reads as made from whole frames: its alternating lines follow the luma's made "
        "that way (correlation 0.61, against 0.13 made field by field).\n",
        "Estimated from luma: the luma", "(estimated from luma) ("})
    EXPECT_NE(lumaTable.find(text), std::string::npos) << text << "\n" << lumaTable;
  EXPECT_NE(FormatJson(m, scores).find("\"madeBy\": \"frames\""), std::string::npos);

  // Too close to tell: the I tag decides, and the table says so.
  m.subsampling.byFields = 0.40;
  // Only 0.03 apart, which is too close. The figures lean towards fields, yet tag 'p' must give
  // whole frames, so the lean does not decide.
  m.subsampling.wholeFrames = 0.37;
  for (char tag : {'t', 'p'}) {
    m.subsampling.tag = tag;
    const std::string closeTable = FormatTable(m, scores);
    const std::string said = tag == 't' ? "taken as made field by field, as its I tag says.\n"
                                        : "taken as made from whole frames.\n";
    EXPECT_NE(closeTable.find("Its chroma does not tell how it was made"), std::string::npos)
        << closeTable;
    EXPECT_NE(closeTable.find(said), std::string::npos) << closeTable;
  }

  // A clip whose frames move and read interlaced, too close to tell: taken
  // as made from whole frames, whichever way the correlations lean.
  m.reading.scan = ScanVerdict::Scan::kInterlaced;
  // On the still clip above this tag gave field by field; with interlacedScan set it must no
  // longer count.
  m.subsampling.tag = 't';
  m.subsampling.interlacedScan = true;
  m.subsampling.byFields = 0.24;
  m.subsampling.wholeFrames = 0.21;
  const std::string movingTable = FormatTable(m, scores);
  EXPECT_NE(movingTable.find("Its chroma does not tell how it was made (its alternating lines "
                             "follow the luma's made field by field\nwith correlation 0.24, "
                             "from whole frames 0.21): taken as made from whole frames, which "
                             "costs least if wrong.\n"),
            std::string::npos)
      << movingTable;
  EXPECT_NE(FormatJson(m, scores).find("\"madeBy\": \"frames\", \"clear\": false"),
            std::string::npos);
  // Further apart, the correlations tell.
  m.subsampling.byFields = 0.27;
  // 0.27 against 0.21 is 0.06 apart and clear, where 0.03 was not. A clear reading wins even with
  // interlacedScan set.
  EXPECT_NE(FormatJson(m, scores).find("\"madeBy\": \"fields\", \"clear\": true"),
            std::string::npos);
  EXPECT_EQ(movingTable.find("the luma picks the spread"), std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"spreadPickedByLuma\": false"), std::string::npos);
  // Made from whole frames, the luma picked the spread: said in both.
  m.spreadPickedByLuma = true;
  // The flag alone brings out this text; the correlations still read as made by fields here.
  EXPECT_NE(FormatTable(m, scores).find("the chroma cannot judge a spread by fields, nor the "
                                        "settings within it:\nthe luma picks the spread, whose "
                                        "settings are listed first, and ranks them"),
            std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"spreadPickedByLuma\": true"), std::string::npos);
  // Chroma softer than the stand-in: said where the rule applies.
  m.chromaFineDetail = 0.72;
  // The share alone leaves the table silent, while JSON gives the number in any case.
  EXPECT_EQ(FormatTable(m, scores).find("share of fine detail"), std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"chromaFineDetail\": 0.7200,\n  "
                                       "\"chromaSofterThanStandIn\": false"),
            std::string::npos);
  m.chromaSofterThanStandIn = true;
  EXPECT_NE(
      FormatTable(m, scores).find("The chroma has 0.72 times the luma stand-in's share of fine "
                                  "detail: it is softer, so vertical 3\ngoes ahead of vertical "
                                  "0 with the same horizontal pass where they are within 0.3 "
                                  "dB.\n"),
      std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"chromaSofterThanStandIn\": true"), std::string::npos);
  // Soft chroma that keeps vertical 3 from repetition's witness: said in both.
  m.chromaSofterThanStandIn = false;
  EXPECT_EQ(FormatTable(m, scores).find("does not yield"), std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"repetitionWitnessed\": true"), std::string::npos);
  // The flag is true until cleared here. With chromaSofterThanStandIn off again, the same 0.72
  // must now lead to the other sentence, in which vertical 3 does not yield.
  m.repetitionWitnessed = false;
  EXPECT_NE(FormatTable(m, scores).find("The chroma has 0.72 times the luma stand-in's share of "
                                        "fine detail: it is softer, so vertical 3\nfirst does not "
                                        "yield to repetition that the chroma subsampled once more "
                                        "prefers.\n"),
            std::string::npos);
  EXPECT_NE(FormatJson(m, scores).find("\"repetitionWitnessed\": false"), std::string::npos);
}

// Two decimals throughout, and a gain carries its sign even when positive. Infinity is "exact" as
// a PSNR, since no error at all makes it infinite, but keeps its sign as a gain.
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
