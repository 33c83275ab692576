#include "cli/estimate/ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvel::cli {
namespace {

// A setting told apart by its vertical control, with the luma stand-in's
// MSE and the chroma stand-in's.
SettingScore Score(int vertical, double lumaMse, double chromaMse) {
  SettingScore s;
  s.setting.vertical = vertical;
  s.chromaMse = lumaMse;
  s.chromaStandInMse = chromaMse;
  return s;
}

std::vector<int> Order(const std::vector<SettingScore>& scores) {
  std::vector<int> order;
  for (const SettingScore& s : scores) order.push_back(s.setting.vertical);
  return order;
}

struct RankCase {
  const char* name;
  std::vector<SettingScore> byLuma;
  std::vector<int> expected;
  bool rankedByBoth;
};

// byLuma is best first by the luma; the chroma stand-in's best is setting 1
// or 3. byBoth, when it is taken, is always 3, 2, 1.
const RankCase kRankCases[] = {
    // 101 is 0.04 dB from 100: a tie the chroma (46 < 50) breaks.
    {"near tie", {Score(1, 100, 50), Score(2, 101, 46), Score(3, 200, 60)}, {2, 1, 3}, false},
    // 103 is 0.13 dB away: the luma's order stands.
    {"no tie", {Score(1, 100, 50), Score(2, 103, 46), Score(3, 200, 60)}, {1, 2, 3}, false},
    // The chroma finds the luma's choice 0.66 dB worse than its best: the
    // luma still ranks.
    {"disagreement 0.66 dB",
     {Score(1, 100, 46.34), Score(2, 150, 50), Score(3, 200, 40)},
     {1, 2, 3},
     false},
    // 0.97 dB worse: colour edges the luma lacks, both rank.
    {"disagreement 0.97 dB",
     {Score(1, 100, 50), Score(2, 150, 50), Score(3, 200, 40)},
     {3, 2, 1},
     true},
};

// Vertical 3 ahead of plain repetition (vertical 0) by less than 0.15 dB on
// whichever estimate ranks yields to it: the luma's lean to interpolating
// is in the two stand-ins' mean too.
TEST(Ranking, VerticalThreeYieldsToRepetitionInANearTie) {
  struct Case {
    const char* name;
    std::vector<SettingScore> byLuma, byBoth;
    std::vector<int> expected;
  } const cases[] = {
      // 103 is 0.13 dB behind 100.
      {"luma, 0.13 dB", {Score(3, 100, 50), Score(1, 101, 60), Score(0, 103, 55)}, {}, {0, 3, 1}},
      // 104 is 0.17 dB behind: vertical 3 stands.
      {"luma, 0.17 dB", {Score(3, 100, 50), Score(1, 101, 60), Score(0, 104, 55)}, {}, {3, 1, 0}},
      // The chroma finds the luma's choice 3 dB worse: both rank, and in
      // their mean vertical 3 leads repetition by 0.13 dB.
      {"both, 0.13 dB",
       {Score(3, 100, 100), Score(0, 110, 50)},
       {Score(3, 100, 0), Score(1, 102, 0), Score(0, 103, 0)},
       {0, 3, 1}},
      {"both, 0.17 dB",
       {Score(3, 100, 100), Score(0, 110, 50)},
       {Score(3, 100, 0), Score(1, 102, 0), Score(0, 104, 0)},
       {3, 1, 0}},
  };
  for (const Case& c : cases) {
    const Ranking r = RankEstimates(c.byLuma, c.byBoth);
    EXPECT_EQ(Order(r.scores), c.expected) << c.name;
  }
  // Not for chroma made field by field from moving interlaced video.
  RankingRules rules;
  rules.repetitionInANearTie = false;
  const Ranking kept =
      RankEstimates({Score(3, 100, 50), Score(1, 101, 60), Score(0, 103, 55)}, {}, rules);
  EXPECT_EQ(Order(kept.scores), (std::vector<int>{3, 1, 0}));
}

// Where the chroma stand-in finds plain repetition better than vertical 3
// (by up to 0.25 dB), vertical 3 yields to it by a lead of up to 0.7 dB on
// the luma, wherever the near tie above is left out too.
TEST(Ranking, VerticalThreeYieldsToRepetitionTheChromaFindsBetter) {
  struct Case {
    const char* name;
    double repetitionLuma, repetitionChroma;
    std::vector<int> expected;
  } const cases[] = {
      {"0.64 dB, the chroma for repetition", 116, 49, {0, 3, 1}},
      {"0.72 dB, the chroma for repetition", 118, 49, {3, 1, 0}},
      {"0.64 dB, the chroma even", 116, 50, {3, 1, 0}},
      // 50 against 45 is 0.46 dB: the chroma's own edges, not a witness.
      {"0.64 dB, the chroma for repetition by 0.46 dB", 116, 45, {3, 1, 0}},
  };
  for (bool nearTie : {true, false}) {
    RankingRules rules;
    rules.repetitionInANearTie = nearTie;
    for (const Case& c : cases) {
      const Ranking r = RankEstimates(
          {Score(3, 100, 50), Score(1, 101, 60), Score(0, c.repetitionLuma, c.repetitionChroma)},
          {}, rules);
      EXPECT_EQ(Order(r.scores), c.expected) << c.name << (nearTie ? "" : ", no near tie");
    }
  }
  // Where no witness is taken (soft chroma of moving video made by fields),
  // vertical 3 stays first in every case.
  RankingRules rules;
  rules.repetitionInANearTie = false;
  rules.repetitionWitnessed = false;
  for (const Case& c : cases) {
    const Ranking r = RankEstimates(
        {Score(3, 100, 50), Score(1, 101, 60), Score(0, c.repetitionLuma, c.repetitionChroma)}, {},
        rules);
    EXPECT_EQ(Order(r.scores), (std::vector<int>{3, 1, 0})) << c.name << ", no witness";
  }
}

// On chroma softer than the stand-in, plain repetition first yields to
// vertical 3 (same horizontal pass) by a lead of up to 0.3 dB on the
// estimate that ranks, and vertical 3 first never yields to repetition.
TEST(Ranking, RepetitionYieldsToVerticalThreeOnSoftChroma) {
  const auto withPass = [](SettingScore s, bool horizontal) {
    s.setting.horizontal = horizontal;
    return s;
  };
  const auto fields = [](SettingScore s) {
    s.setting.interlacedSpread = true;
    return s;
  };
  struct Case {
    const char* name;
    std::vector<SettingScore> byLuma;
    std::vector<int> expected;
  } const cases[] = {
      // 106 is 0.25 dB behind 100.
      {"0.25 dB", {Score(0, 100, 50), Score(1, 101, 60), Score(3, 106, 55)}, {3, 0, 1}},
      // 108 is 0.33 dB behind: repetition stands.
      {"0.33 dB", {Score(0, 100, 50), Score(1, 101, 60), Score(3, 108, 55)}, {0, 1, 3}},
      // Vertical 3 without the pass does not displace repetition with it,
      // nor vertical 3 of the other spread.
      {"other pass",
       {withPass(Score(0, 100, 50), true), Score(3, 101, 55), withPass(Score(3, 110, 55), true)},
       {0, 3, 3}},
      {"other spread",
       {Score(0, 100, 50), fields(Score(3, 101, 55)), Score(3, 110, 55)},
       {0, 3, 3}},
      // Where vertical 3 leads by 0.13 dB and the chroma prefers repetition,
      // both of repetition's claims, it stays first.
      {"vertical 3 first", {Score(3, 100, 50), Score(1, 101, 60), Score(0, 103, 49)}, {3, 1, 0}},
  };
  RankingRules rules;
  rules.chromaSofterThanStandIn = true;
  for (const Case& c : cases) {
    const Ranking r = RankEstimates(c.byLuma, {}, rules);
    EXPECT_EQ(Order(r.scores), c.expected) << c.name;
  }
  // "other pass": repetition with the pass stays first, vertical 3 with it
  // last; "other spread": the first stays in its spread.
  const Ranking r = RankEstimates(cases[2].byLuma, {}, rules);
  EXPECT_TRUE(r.scores[0].setting.horizontal);
  EXPECT_TRUE(r.scores[2].setting.horizontal);
  EXPECT_FALSE(RankEstimates(cases[3].byLuma, {}, rules).scores[0].setting.interlacedSpread);
  // Without the rule, the first case keeps repetition first.
  EXPECT_EQ(Order(RankEstimates(cases[0].byLuma, {}).scores), (std::vector<int>{0, 1, 3}));
}

TEST(Ranking, TiesGoToTheChromaAndDisagreementToBoth) {
  const std::vector<SettingScore> byBoth = {Score(3, 1, 1), Score(2, 2, 2), Score(1, 3, 3)};
  for (const RankCase& c : kRankCases) {
    const Ranking r = RankEstimates(c.byLuma, byBoth);
    EXPECT_EQ(Order(r.scores), c.expected) << c.name;
    EXPECT_EQ(r.rankedByBoth, c.rankedByBoth) << c.name;
    const double lumaChoice = c.byLuma.front().chromaStandInMse;
    double best = lumaChoice;
    for (const SettingScore& s : c.byLuma) best = std::min(best, s.chromaStandInMse);
    EXPECT_NEAR(r.chromaDisagreement, 10 * std::log10(lumaChoice / best), 1e-9) << c.name;
  }
}

// Where the chroma stand-in cannot see what the settings differ by, its
// disagreement, however large, leaves the luma's order, and it still breaks
// the luma's ties.
TEST(Ranking, AChromaThatCannotSeeBreaksTiesButNeverRanks) {
  const std::vector<SettingScore> byBoth = {Score(3, 1, 1), Score(2, 2, 2), Score(1, 3, 3)};
  RankingRules rules;
  rules.chromaMayRank = false;
  const Ranking blind =
      RankEstimates({Score(1, 100, 50), Score(2, 150, 50), Score(3, 200, 40)}, byBoth, rules);
  EXPECT_EQ(Order(blind.scores), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(blind.rankedByBoth);
  EXPECT_NEAR(blind.chromaDisagreement, 10 * std::log10(50.0 / 40.0), 1e-9);
  const Ranking tie =
      RankEstimates({Score(1, 100, 50), Score(2, 101, 46), Score(3, 200, 10)}, byBoth, rules);
  EXPECT_EQ(Order(tie.scores), (std::vector<int>{2, 1, 3}));
}

// Where the estimate that ranks holds the chroma already (chroma made field
// by field), neither does the chroma break its near ties nor rank with it
// however far it disagrees: the estimate's order stands, and the repetition
// rules still read the chroma stand-in, vertical 3's lead on the luma's.
TEST(Ranking, AnEstimateHoldingTheChromaKeepsItsNearTies) {
  const std::vector<SettingScore> byBoth = {Score(3, 1, 1), Score(2, 2, 2), Score(1, 3, 3)};
  RankingRules rules;
  rules.chromaInTheEstimate = true;
  const Ranking kept =
      RankEstimates({Score(1, 100, 50), Score(2, 101, 10), Score(3, 200, 60)}, byBoth, rules);
  EXPECT_EQ(Order(kept.scores), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(kept.rankedByBoth);
  // Vertical 3 first by 0.04 dB over repetition, which the chroma prefers
  // (no near tie, as on moving video): repetition, as on any estimate.
  rules.repetitionInANearTie = false;
  const Ranking witnessed =
      RankEstimates({Score(3, 100, 50), Score(0, 101, 48), Score(1, 200, 60)}, byBoth, rules);
  EXPECT_EQ(Order(witnessed.scores), (std::vector<int>{0, 3, 1}));
  // On soft chroma, no witness is taken there: vertical 3 stays first.
  rules.repetitionWitnessed = false;
  const Ranking unwitnessed =
      RankEstimates({Score(3, 100, 50), Score(0, 101, 48), Score(1, 200, 60)}, byBoth, rules);
  EXPECT_EQ(Order(unwitnessed.scores), (std::vector<int>{3, 0, 1}));
  rules.repetitionWitnessed = true;
  // Its lead read on the luma's own gains: 0.8 dB there is more than the
  // chroma's witness may take, 0.3 dB is not.
  for (double lumaLead : {0.8, 0.3}) {
    std::vector<SettingScore> byLuma = {Score(3, 100, 50), Score(0, 101, 48), Score(1, 200, 60)};
    byLuma[0].lumaGain = lumaLead;
    const Ranking r = RankEstimates(byLuma, byBoth, rules);
    EXPECT_EQ(r.scores.front().setting.vertical, lumaLead > 0.7 ? 3 : 0) << lumaLead;
  }
}

// Where the chroma stand-in cannot judge the spreads, the luma's best setting
// picks the spread, however far the chroma disagrees, and ranks within each
// spread, the chosen spread's settings first.
TEST(Ranking, TheLumaPicksTheSpreadWhereTheChromaCannotJudgeIt) {
  const auto spreadScore = [](int vertical, bool fields, double luma, double chroma) {
    SettingScore s = Score(vertical, luma, chroma);
    s.setting.interlacedSpread = fields;
    return s;
  };
  // The luma's best is spread by fields; the chroma finds it 3 dB worse than
  // the whole-frame spread's vertical 3. byBoth agrees with the chroma.
  const std::vector<SettingScore> byLuma = {
      spreadScore(1, true, 100, 100), spreadScore(3, false, 110, 50), spreadScore(2, true, 150, 40),
      spreadScore(0, false, 200, 60)};
  const std::vector<SettingScore> byBoth = {
      spreadScore(3, false, 80, 50), spreadScore(2, true, 95, 40), spreadScore(1, true, 100, 100),
      spreadScore(0, false, 130, 60)};
  const Ranking judged = RankEstimates(byLuma, byBoth);
  EXPECT_EQ(Order(judged.scores), (std::vector<int>{3, 2, 1, 0}));
  RankingRules rules;
  rules.chromaJudgesSpreads = false;
  const Ranking luma = RankEstimates(byLuma, byBoth, rules);
  // By fields first, by the luma there though the chroma finds vertical 1
  // 4 dB worse than vertical 2; then the whole-frame spread.
  EXPECT_EQ(Order(luma.scores), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_FALSE(luma.rankedByBoth);
  for (size_t i = 0; i < luma.scores.size(); ++i)
    EXPECT_EQ(luma.scores[i].setting.interlacedSpread, i < 2) << i;
}

}  // namespace
}  // namespace quorvel::cli
