#include "cli/estimate/ranking.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cli/estimate/thresholds.h"

namespace quorvel::cli {
namespace {

// The settings the luma finds within kLumaTie of its best, which it cannot
// tell apart, put in the chroma stand-in's order.
void LeaveTiesToTheChroma(std::vector<SettingScore>* byLuma) {
  if (byLuma->empty()) return;
  const double best = byLuma->front().chromaMse;
  auto tied = byLuma->begin();
  while (tied != byLuma->end() && tied->chromaMse <= best * std::pow(10.0, kLumaTie / 10)) ++tied;
  std::stable_sort(byLuma->begin(), tied, [](const SettingScore& a, const SettingScore& b) {
    return a.chromaStandInMse < b.chromaStandInMse;
  });
}

// How much worse (dB) the chroma stand-in finds the luma's choice, the
// first of `byLuma`, than its own best.
double ChromaDisagreement(const std::vector<SettingScore>& byLuma) {
  if (byLuma.empty()) return 0;
  double best = byLuma.front().chromaStandInMse;
  for (const SettingScore& s : byLuma) best = std::min(best, s.chromaStandInMse);
  const double lumaChoice = byLuma.front().chromaStandInMse;
  if (lumaChoice <= best) return 0;
  return best <= 0 ? INFINITY : 10 * std::log10(lumaChoice / best);
}

// Vertical 3 first over plain vertical repetition (vertical 0, the same
// horizontal pass and spread), on the estimate that ranks (the luma's, or
// the two stand-ins' mean, which holds the luma's lean to interpolating as
// well), yields to it: by less than kRepetitionTie where `nearTie`, and by
// less than kWitnessedRepetitionTie where the chroma stand-in finds
// repetition better by up to kWitnessingChromaLead.
void PreferRepetition(std::vector<SettingScore>* ranked, bool nearTie) {
  if (ranked->empty() || ranked->front().setting.vertical != 3) return;
  const SettingScore& first = ranked->front();
  for (auto it = ranked->begin() + 1; it != ranked->end(); ++it) {
    if (it->setting.vertical != 0 || it->setting.horizontal != first.setting.horizontal ||
        it->setting.interlacedSpread != first.setting.interlacedSpread)
      continue;
    const bool near =
        nearTie && it->chromaMse <= first.chromaMse * std::pow(10.0, kRepetitionTie / 10);
    const bool witnessed =
        it->chromaStandInMse < first.chromaStandInMse &&
        first.chromaStandInMse <=
            it->chromaStandInMse * std::pow(10.0, kWitnessingChromaLead / 10) &&
        it->chromaMse <= first.chromaMse * std::pow(10.0, kWitnessedRepetitionTie / 10);
    if (near || witnessed) std::rotate(ranked->begin(), it, it + 1);
    return;
  }
}

}  // namespace

Ranking RankEstimates(std::vector<SettingScore> byLuma, std::vector<SettingScore> byBoth,
                      const RankingRules& rules) {
  if (!rules.chromaJudgesSpreads && !byLuma.empty()) {
    const bool spread = byLuma.front().setting.interlacedSpread;
    std::vector<SettingScore> luma[2], both[2];  // [0] the luma's spread, [1] the other
    for (SettingScore& s : byLuma) luma[s.setting.interlacedSpread == spread ? 0 : 1].push_back(s);
    for (SettingScore& s : byBoth) both[s.setting.interlacedSpread == spread ? 0 : 1].push_back(s);
    RankingRules within = rules;
    within.chromaJudgesSpreads = true;
    Ranking r = RankEstimates(std::move(luma[0]), std::move(both[0]), within);
    if (!luma[1].empty()) {
      const Ranking other = RankEstimates(std::move(luma[1]), std::move(both[1]), within);
      r.scores.insert(r.scores.end(), other.scores.begin(), other.scores.end());
    }
    return r;
  }
  Ranking r;
  r.chromaDisagreement = ChromaDisagreement(byLuma);
  r.rankedByBoth = rules.chromaMayRank && r.chromaDisagreement > kChromaDisagreement;
  if (r.rankedByBoth) {
    r.scores = std::move(byBoth);
  } else {
    LeaveTiesToTheChroma(&byLuma);
    r.scores = std::move(byLuma);
  }
  PreferRepetition(&r.scores, rules.repetitionInANearTie);
  return r;
}

}  // namespace quorvel::cli
