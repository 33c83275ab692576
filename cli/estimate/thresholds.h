// The thresholds of the estimate from 4:2:0 alone, in one place, each with
// the reason for its value. How each was tuned, on which material and with
// what figures, is in docs/advice.md ("Thresholds").
#pragma once

namespace quorvel::cli {

// The scan: frames that read the less common field order, as a share of
// those that read the more common one, from which the orders are mixed and
// the clip is progressive. Real interlacing reads one order on every frame
// with evidence (no exception on any interlaced clip measured); a hand-held
// progressive clip whose frames jump rows reads both (1 top against 3
// bottom first on the one seen).
constexpr double kMixedFieldOrder = 0.25;

}  // namespace quorvel::cli
