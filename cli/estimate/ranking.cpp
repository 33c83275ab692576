#include "cli/estimate/ranking.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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

// The best-ranked setting of vertical method `vertical` with the first's
// horizontal pass and spread, after the first; end() where there is none.
std::vector<SettingScore>::iterator Rival(std::vector<SettingScore>* ranked, int vertical) {
  const Setting& first = ranked->front().setting;
  return std::find_if(ranked->begin() + 1, ranked->end(), [&](const SettingScore& s) {
    return s.setting.vertical == vertical && s.setting.horizontal == first.horizontal &&
           s.setting.interlacedSpread == first.interlacedSpread;
  });
}

// Vertical 3 first over plain vertical repetition (vertical 0, the same
// horizontal pass and spread), on the estimate that ranks (the luma's, or
// the two stand-ins' mean, which holds the luma's lean to interpolating as
// well), yields to it: by less than kRepetitionTie where `nearTie`, and by
// less than kWitnessedRepetitionTie (on the luma's gains where
// `witnessedOnLuma`) where `witnessAllowed` and the chroma stand-in finds
// repetition better by up to kWitnessingChromaLead.
void PreferRepetition(std::vector<SettingScore>* ranked, bool nearTie, bool witnessAllowed,
                      bool witnessedOnLuma) {
  if (ranked->empty() || ranked->front().setting.vertical != 3) return;
  const auto it = Rival(ranked, 0);
  if (it == ranked->end()) return;
  const SettingScore& first = ranked->front();
  const bool near =
      nearTie && it->chromaMse <= first.chromaMse * std::pow(10.0, kRepetitionTie / 10);
  const bool withinLead =
      witnessedOnLuma
          ? first.lumaGain - it->lumaGain <= kWitnessedRepetitionTie
          : it->chromaMse <= first.chromaMse * std::pow(10.0, kWitnessedRepetitionTie / 10);
  const bool witnessed =
      witnessAllowed && it->chromaStandInMse < first.chromaStandInMse &&
      first.chromaStandInMse <= it->chromaStandInMse * std::pow(10.0, kWitnessingChromaLead / 10) &&
      withinLead;
  if (near || witnessed) std::rotate(ranked->begin(), it, it + 1);
}

// Vertical 0 first (with the horizontal pass or without) yields to vertical
// 3 with the same horizontal pass and spread, under whichever rule ranks
// higher, where it leads it by up to kSoftChromaRepetitionLead.
void PreferInterpolation(std::vector<SettingScore>* ranked) {
  if (ranked->empty() || ranked->front().setting.vertical != 0) return;
  const auto it = Rival(ranked, 3);
  if (it != ranked->end() &&
      it->chromaMse <= ranked->front().chromaMse * std::pow(10.0, kSoftChromaRepetitionLead / 10))
    std::rotate(ranked->begin(), it, it + 1);
}

// One list ranked by both stand-ins where `byBoth` ranks, else by the luma
// with its ties in the chroma's order; then repetition's claims, or on soft
// chroma vertical 3's.
std::vector<SettingScore> Ordered(std::vector<SettingScore> byLuma,
                                  std::vector<SettingScore> byBoth, bool rankedByBoth,
                                  const RankingRules& rules) {
  if (rankedByBoth) {
    byLuma = std::move(byBoth);
  } else if (!rules.chromaInTheEstimate) {
    LeaveTiesToTheChroma(&byLuma);
  }
  if (rules.chromaSofterThanStandIn) PreferInterpolation(&byLuma);
  else
    PreferRepetition(&byLuma, rules.repetitionInANearTie, rules.repetitionWitnessed,
                     rules.chromaInTheEstimate);
  return byLuma;
}

}  // namespace

Ranking RankEstimates(std::vector<SettingScore> byLuma, std::vector<SettingScore> byBoth,
                      const RankingRules& rules) {
  // Where the chroma cannot judge the spreads, the luma's best setting's
  // spread is ranked first, the other after it, both by the estimate that
  // ranks the first.
  std::vector<SettingScore> otherLuma, otherBoth;
  if (!rules.chromaJudgesSpreads && !byLuma.empty()) {
    const bool spread = byLuma.front().setting.interlacedSpread;
    const auto other = [spread](const SettingScore& s) {
      return s.setting.interlacedSpread != spread;
    };
    std::copy_if(byLuma.begin(), byLuma.end(), std::back_inserter(otherLuma), other);
    std::copy_if(byBoth.begin(), byBoth.end(), std::back_inserter(otherBoth), other);
    byLuma.erase(std::remove_if(byLuma.begin(), byLuma.end(), other), byLuma.end());
    byBoth.erase(std::remove_if(byBoth.begin(), byBoth.end(), other), byBoth.end());
  }
  Ranking r;
  r.chromaDisagreement = ChromaDisagreement(byLuma);
  r.rankedByBoth = rules.chromaMayRank && rules.chromaJudgesSpreads && !rules.chromaInTheEstimate &&
                   r.chromaDisagreement > kChromaDisagreement;
  r.scores = Ordered(std::move(byLuma), std::move(byBoth), r.rankedByBoth, rules);
  if (!otherLuma.empty()) {
    const std::vector<SettingScore> rest =
        Ordered(std::move(otherLuma), std::move(otherBoth), r.rankedByBoth, rules);
    r.scores.insert(r.scores.end(), rest.begin(), rest.end());
  }
  return r;
}

}  // namespace quorvel::cli
