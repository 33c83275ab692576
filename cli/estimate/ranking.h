// How the estimate ranks the settings from its two stand-ins' scores: by the
// luma stand-in, with the settings it cannot tell apart (within kLumaTie of
// its best) in the chroma stand-in's order; or by the mean of the two when
// the chroma stand-in finds the luma's choice more than kChromaDisagreement
// worse than its own, a sign of colour edges the luma lacks. Where the
// chroma was made field by field, by the luma and the chroma corrected for
// scale together instead, with neither tie-break nor mean. Either way,
// vertical 3 yields to plain repetition where it leads by less than
// kRepetitionTie (unless the chroma was made field by field from moving
// interlaced video), and by less than kWitnessedRepetitionTie (on the
// luma's gains where the chroma is in the estimate) where the chroma
// stand-in prefers repetition by up to kWitnessingChromaLead. On chroma
// softer than the stand-in neither holds, and vertical 0 first yields
// instead to vertical 3 by up to kSoftChromaRepetitionLead; on moving
// interlaced video, only where its chroma reads as made field by field, and
// then the witness alone falls away (RankingRules). Where the chroma stand-in
// cannot judge the spreads, the luma's best setting picks the spread: its
// settings come first, then the other spread's, each ranked as above by the
// luma, never by the mean.
#pragma once

#include <vector>

#include "cli/scoring/setting_scores.h"

namespace quorvel::cli {

struct Ranking {
  std::vector<SettingScore> scores;  // best first
  double chromaDisagreement = 0;     // dB the chroma stand-in finds the luma's choice worse
  bool rankedByBoth = false;
};

// What the material leaves of the rules above.
struct RankingRules {
  // False where the chroma stand-in cannot see what the settings differ by:
  // it breaks the luma's ties but never ranks.
  bool chromaMayRank = true;
  // True where the estimate that ranks holds the chroma stand-in already
  // (the chroma made field by field, kFieldMadeChromaWeight). The chroma then
  // neither ranks with the mean nor breaks that estimate's near ties; and as
  // its leads are the luma's softened by the chroma's indifference, vertical
  // 3's lead that repetition witnessed by the chroma may take
  // (kWitnessedRepetitionTie, set on the luma's leads) is read on the luma
  // stand-in's gains.
  bool chromaInTheEstimate = false;
  // False for interlaced video whose frames move (read so from frames that
  // tell alone) and whose chroma reads as made field by field: there the
  // near tie between vertical 3 and repetition went to vertical 3 truly on
  // every such stream measured.
  bool repetitionInANearTie = true;
  // False for interlaced video whose chroma was made from whole frames: made
  // so, the chroma averaged the two fields' moments, and subsampled once
  // more it has no fields for a spread by fields to fit or miss, nor the
  // pairing of lines that a pan moving whole rows gives each field. The
  // luma, which keeps them, picks the spread and ranks the settings within
  // it, the chroma breaking its near ties only.
  bool chromaJudgesSpreads = true;
  // True where the stream's chroma is softer than the luma stand-in
  // (kSoftChroma), unless it is interlaced video that moves (read so from
  // frames that tell alone): vertical 3 gains more than the stand-ins show,
  // so vertical 0 first (with the horizontal pass or without) yields to it
  // by up to kSoftChromaRepetitionLead, and vertical 3 never yields to
  // repetition.
  bool chromaSofterThanStandIn = false;
  // False for interlaced video that moves whose chroma, read as made field
  // by field, is softer than the luma stand-in all the same (kSoftChroma):
  // a witness corrects the luma's lead for interpolating, but on chroma
  // softer than the stand-in interpolating gains more than the stand-ins
  // show, and the lead is no lean to correct. Vertical 3 first then stays
  // (the near tie being left out there already). Repetition first is left
  // as it is: the softness is read along the lines, and across them the
  // fields' motion adds detail the measure does not see.
  bool repetitionWitnessed = true;
};

// `byLuma`: best first by the luma stand-in, or by the luma and the chroma
// corrected for scale (chromaMse), each with the chroma stand-in's
// chromaStandInMse; `byBoth`: best first by the mean of the two.
Ranking RankEstimates(std::vector<SettingScore> byLuma, std::vector<SettingScore> byBoth,
                      const RankingRules& rules = RankingRules());

}  // namespace quorvel::cli
