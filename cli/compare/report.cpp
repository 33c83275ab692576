#include "cli/compare/report.h"

#include <cmath>
#include <cstdio>

namespace quorvel::cli {
namespace {

std::string Printf(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof(text), format, v);
  return text;
}

std::string JsonNumber(double v) { return std::isfinite(v) ? Printf("%.4f", v) : "null"; }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof(esc), "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The host's labels in UTF-8: 縦, 横補間, プログレッシブ.
constexpr const char* kVerticalLabel = "\xe7\xb8\xa6";
constexpr const char* kHorizontalLabel = "\xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93";
constexpr const char* kProgressiveLabel =
    "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb7\xe3\x83\x96";

std::string ScanName(bool interlaced) { return interlaced ? "interlaced" : "progressive"; }

// The scan the rows' spreads follow, for the header and JSON.
std::string ScanOf(const CompareSummary& m) { return m.Still() ? "still" : ScanName(m.interlaced); }

// "; in the host 縦 3, 横補間 on, プログレッシブ off" for a setting.
std::string HostControls(const CompareSummary& m, const Setting& s) {
  std::string line = "; in the host";
  // In a host the spread follows the material: the host must take the clip
  // as it was scanned, which a stream with a wrong tag does not tell it.
  if (m.estimated)
    line += std::string(", with the clip taken as ") + ScanName(s.interlacedSpread) + ",";
  line += std::string(" ") + kVerticalLabel + " " + std::to_string(s.vertical) + ", " +
          kHorizontalLabel + (s.horizontal ? " on" : " off");
  if (s.vertical != 0)
    line += std::string(", ") + kProgressiveLabel + (s.progressive ? " on" : " off");
  return line;
}

const char* TagScan(char tag) {
  switch (tag) {
    case 'p': return "progressive";
    case 't': return "interlaced, top field first";
    case 'b': return "interlaced, bottom field first";
    case 'm': return "mixed";
    default: return "nothing";
  }
}

// Whether the I tag says something other than what the pictures show.
bool TagDisagrees(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  if (v.scan == ScanVerdict::Scan::kStill) return false;
  const bool readInterlaced = v.scan == ScanVerdict::Scan::kInterlaced;
  if (m.tag == '?' || m.tag == 'm') return true;
  if ((m.tag == 't' || m.tag == 'b') != readInterlaced) return true;
  return readInterlaced && v.order != 0 && v.order != m.tag;
}

// How a still or interlaced clip's chroma reads as made, and on what evidence.
std::string SubsamplingLine(const CompareSummary::Subsampling& s) {
  const bool fields = s.MadeByFields();
  const std::string way = fields ? "field by field" : "from whole frames";
  if (!s.Clear())
    return "Its chroma does not tell how it was made (its alternating lines follow the luma's "
           "made field by field\nwith correlation " +
           Printf("%.2f", s.byFields) + ", from whole frames " + Printf("%.2f", s.wholeFrames) +
           "): taken as made " + way +
           (s.interlacedScan               ? ", as its scan is interlaced.\n"
            : s.tag == 't' || s.tag == 'b' ? ", as its I tag says.\n"
                                           : ".\n");
  return "Its chroma reads as made " + way +
         ": its alternating lines follow the luma's made that way (correlation " +
         Printf("%.2f", fields ? s.byFields : s.wholeFrames) + ", against " +
         Printf("%.2f", fields ? s.wholeFrames : s.byFields) + " made " +
         (fields ? "from whole frames" : "field by field") + ").\n";
}

// The lines about the scan of a stream scored without its original.
std::string ScanLines(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  std::string out = "Scan read from the pictures: " + DescribeVerdict(v) + " (" +
                    std::to_string(v.WithEvidence()) + " of " + std::to_string(v.examined) +
                    " frames examined show motion that tells";
  if (v.WithEvidence() > 0)
    out +=
        ", " + std::to_string(int(std::lround(100 * v.InterlacedShare()))) + "% of them interlaced";
  out += ").\n";
  if (m.scanOption != 0) {
    out += std::string("Scored as ") + ScanName(m.scanOption == 'i') + ", as --" +
           ScanName(m.scanOption == 'i') + " says.\n";
  } else if (m.Still()) {
    out += "Too little moves to tell: both readings fit, and both are scored.\n";
    if (m.subsampling.read) out += SubsamplingLine(m.subsampling);
  } else if (m.subsampling.read) {
    out += "Interlaced: the rows spread it field by field and as whole frames, both scored.\n";
    out += SubsamplingLine(m.subsampling);
  }
  if (TagDisagrees(m))
    out += std::string("The stream's I tag says ") + TagScan(m.tag) + " (I" + m.tag +
           "), its pictures " + DescribeVerdict(v) +
           ": the options below name the scan, which overrides the tag.\n";
  return out;
}

// What the stream's end left out, and what of the original went unused.
std::string StreamEndLines(const CompareSummary& m) {
  std::string out;
  if (!m.lastIncomplete.empty())
    out += "The last frame was incomplete and is left out: " + m.lastIncomplete + ".\n";
  if (m.originalLonger)
    out += "The original goes on past the stream's last frame: its first " +
           std::to_string(m.frames) + " frames were used.\n";
  return out;
}

std::string Header(const CompareSummary& m) {
  std::string out = "quorvel compare: " + m.source + ", " + std::to_string(m.width) + "x" +
                    std::to_string(m.height) + " " + std::to_string(m.bitDepth) + "-bit, " +
                    std::to_string(m.frames) + (m.frames == 1 ? " frame, " : " frames, ") +
                    ScanOf(m) + "\n" + StreamEndLines(m);
  const std::string peak = std::to_string((1 << m.bitDepth) - 1);
  if (!m.estimated) {
    out +=
        "Chroma subsampled to 4:2:0, rebuilt under each setting, PSNR against the 4:4:4 source\n";
    return out + "(all frames, peak " + peak + "); gain over plain repetition. Best first.\n";
  }
  out += ScanLines(m);
  const std::string siting = m.siting.empty() ? std::string("MPEG-2") : "C" + m.siting;
  const std::string frames =
      std::to_string(m.scored) + " frames across the clip, peak " + peak + ");\n";
  out += "The chroma subsampled once more as it was made finds the luma's choice " +
         Printf("%.2f", m.chromaDisagreement) + " dB worse than its own" +
         (m.rankedByBoth ? ": colour\nedges the luma lacks, so both rank.\n" : ".\n");
  if (m.rankedByBoth) {
    out += "Estimated from luma and chroma: the luma subsampled as the chroma was (siting of " +
           siting +
           ")\nand the chroma subsampled once more the same way, rebuilt under each "
           "setting, PSNR of\nthe mean of the two errors against the full luma and the chroma (" +
           frames;
  } else {
    out += "Estimated from luma: the luma subsampled as the chroma was (siting of " + siting +
           "), rebuilt under\neach setting, PSNR against the full luma (" + frames;
  }
  out += std::string("gain over plain repetition") +
         (m.truth ? "; true gain: the chroma's own, against the 4:4:4 source" : "") +
         ". Best first.\n";
  return out;
}

// A still or interlaced clip's chroma as made from whole frames or by
// fields, with the evidence; null for a progressive clip or a named scan.
std::string JsonSubsampling(const CompareSummary& m) {
  const CompareSummary::Subsampling& s = m.subsampling;
  if (!s.read) return "null";
  return std::string("{\"madeBy\": \"") + (s.MadeByFields() ? "fields" : "frames") +
         "\", \"clear\": " + (s.Clear() ? "true" : "false") +
         ", \"fieldsCorrelation\": " + JsonNumber(s.byFields) +
         ", \"framesCorrelation\": " + JsonNumber(s.wholeFrames) + "}";
}

std::string JsonDetection(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  const bool interlaced = v.scan == ScanVerdict::Scan::kInterlaced;
  const std::string order = interlaced && v.order == 't'   ? "\"top\""
                            : interlaced && v.order == 'b' ? "\"bottom\""
                                                           : "null";
  const char* reading = v.scan == ScanVerdict::Scan::kStill ? "still"
                        : interlaced                        ? "interlaced"
                                                            : "progressive";
  const std::string overridden =
      m.scanOption == 0 ? "null" : JsonString(std::string("--") + ScanName(m.scanOption == 'i'));
  return std::string("  \"detection\": {\"reading\": \"") + reading +
         "\", \"fieldOrder\": " + order + ", \"tag\": " + JsonString(std::string(1, m.tag)) +
         ", \"tagAgrees\": " + (TagDisagrees(m) ? "false" : "true") +
         ", \"framesExamined\": " + std::to_string(v.examined) +
         ", \"framesWithEvidence\": " + std::to_string(v.WithEvidence()) +
         ", \"interlacedShare\": " + JsonNumber(v.InterlacedShare()) +
         ", \"progressive\": " + std::to_string(v.progressive) +
         ", \"topFieldFirst\": " + std::to_string(v.topFirst) +
         ", \"bottomFieldFirst\": " + std::to_string(v.bottomFirst) +
         ", \"interlacedOrderUnclear\": " + std::to_string(v.interlaced) +
         ", \"overriddenBy\": " + overridden + ", \"subsampling\": " + JsonSubsampling(m) + "},\n";
}

std::string JsonRow(const CompareSummary& m, const SettingScore& s) {
  const char* rule = s.setting.vertical == 0 ? "null"
                     : s.setting.progressive ? "\"progressive\""
                                             : "\"interlaced\"";
  std::string options;
  for (const std::string& arg : QuorvelOptions(s.setting))
    options += (options.empty() ? "" : ", ") + JsonString(arg);
  std::string row =
      "    {\"vertical\": " + std::to_string(s.setting.vertical) +
      ", \"horizontal\": " + (s.setting.horizontal ? "true" : "false") + ", \"rule\": " + rule +
      ", \"spread\": \"" + ScanName(s.setting.interlacedSpread) +
      "\", \"name\": " + JsonString(SettingName(s.setting)) + ", \"options\": [" + options +
      "], \"cbPsnr\": " + JsonNumber(s.cbPsnr) + ", \"crPsnr\": " + JsonNumber(s.crPsnr) +
      ", \"chromaPsnr\": " + JsonNumber(s.chromaPsnr) + ", \"gain\": " + JsonNumber(s.gain);
  if (m.estimated)
    row += ", \"lumaGain\": " + JsonNumber(s.lumaGain) +
           ", \"chromaGain\": " + JsonNumber(s.chromaGain);
  if (m.truth)
    row += ", \"trueChromaPsnr\": " + JsonNumber(s.trueChromaPsnr) +
           ", \"trueGain\": " + JsonNumber(s.trueGain);
  return row + "}";
}

}  // namespace

std::string FormatPsnr(double psnr) { return std::isfinite(psnr) ? Printf("%.2f", psnr) : "exact"; }

std::string FormatGain(double gain) {
  if (std::isinf(gain)) return gain > 0 ? "+inf" : "-inf";
  return Printf("%+.2f", gain);
}

std::string JoinOptions(const Setting& s) {
  std::string line;
  for (const std::string& arg : QuorvelOptions(s)) line += (line.empty() ? "" : " ") + arg;
  return line;
}

std::string Recommendation(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  if (scores.empty()) return "No frames, no recommendation.";
  const SettingScore& best = scores.front();
  const std::string estimated = !m.estimated     ? ""
                                : m.rankedByBoth ? " (estimated from luma and chroma)"
                                                 : " (estimated from luma)";
  const std::string still =
      m.Still() ? "The pictures fit both readings; the one that scores best is recommended. " : "";
  if (best.setting.IsRepetition() || best.gain <= 0) {
    Setting repetition;
    repetition.interlacedSpread = best.setting.interlacedSpread;
    repetition.progressive = !repetition.interlacedSpread;
    return still + "Recommended: plain repetition (quorvel " + JoinOptions(repetition) +
           HostControls(m, repetition) + "); no setting improves on it for this material" +
           estimated + ".";
  }
  const Setting& s = best.setting;
  return still + "Recommended: " + SettingName(s) + ", " + FormatGain(best.gain) +
         " dB over plain repetition" + estimated + " (quorvel " + JoinOptions(s) +
         HostControls(m, s) + ").";
}

std::string FormatTable(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  std::string out = Header(m) + "\n";
  char line[320];
  std::snprintf(line, sizeof(line), "  %-46s %9s %9s %10s%s   %s\n", "setting",
                m.estimated ? "Cb est." : "Cb PSNR", m.estimated ? "Cr est." : "Cr PSNR", "gain",
                m.truth ? "   true gain" : "", "quorvel options");
  out += line;
  for (const SettingScore& s : scores) {
    std::string name = SettingName(s.setting);
    if (s.setting.IsRepetition()) name += " (plain repetition)";
    const std::string truth = m.truth ? "    " + FormatGain(s.trueGain) + " dB" : "";
    std::snprintf(line, sizeof(line), "  %-46s %6s dB %6s dB %7s dB%s   %s\n", name.c_str(),
                  FormatPsnr(s.cbPsnr).c_str(), FormatPsnr(s.crPsnr).c_str(),
                  FormatGain(s.gain).c_str(), truth.c_str(), JoinOptions(s.setting).c_str());
    out += line;
  }
  return out + "\n" + Recommendation(m, scores) + "\n";
}

std::string FormatJson(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  std::string out = "{\n";
  out += "  \"source\": " + JsonString(m.source) + ",\n";
  out += "  \"width\": " + std::to_string(m.width) + ",\n";
  out += "  \"height\": " + std::to_string(m.height) + ",\n";
  out += "  \"bitDepth\": " + std::to_string(m.bitDepth) + ",\n";
  out += "  \"frames\": " + std::to_string(m.frames) + ",\n";
  out += "  \"scan\": \"" + ScanOf(m) + "\",\n";
  if (!m.lastIncomplete.empty())
    out += "  \"lastFrameIncomplete\": " + JsonString(m.lastIncomplete) + ",\n";
  if (m.originalLonger) out += "  \"originalLonger\": true,\n";
  if (m.estimated) {
    out += std::string("  \"estimatedFrom\": \"") + (m.rankedByBoth ? "luma and chroma" : "luma") +
           "\",\n";
    out += "  \"chromaDisagreement\": " + JsonNumber(m.chromaDisagreement) + ",\n";
    out += "  \"framesScored\": " + std::to_string(m.scored) + ",\n";
    out += "  \"siting\": " + JsonString(m.siting.empty() ? "mpeg2" : m.siting) + ",\n";
    out += JsonDetection(m);
  }
  out += "  \"settings\": [";
  for (size_t i = 0; i < scores.size(); ++i) out += (i == 0 ? "\n" : ",\n") + JsonRow(m, scores[i]);
  out += scores.empty() ? "],\n" : "\n  ],\n";
  out += "  \"recommendation\": " + JsonString(Recommendation(m, scores)) + "\n}\n";
  return out;
}

}  // namespace quorvel::cli
