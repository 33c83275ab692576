// What `quorvel compare` prints: the table of settings best first with a
// one-line recommendation, or the same as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/estimate/advice.h"
#include "cli/scoring/setting_scores.h"

namespace quorvel::cli {

// `scores` best first, as SettingComparison::Scores gives them.
std::string Recommendation(const CompareSummary& summary, const std::vector<SettingScore>& scores);
std::string FormatTable(const CompareSummary& summary, const std::vector<SettingScore>& scores);
// PSNRs and gains that are infinite (identical planes) are null.
std::string FormatJson(const CompareSummary& summary, const std::vector<SettingScore>& scores);

// "23.81" / "exact" for the table and the picture.
std::string FormatPsnr(double psnr);
// "-v 3 -H --interlaced": the setting's QuorvelOptions as typed.
std::string JoinOptions(const Setting& s);
// "+0.89" / "-0.40" / "+inf".
std::string FormatGain(double gain);

}  // namespace quorvel::cli
