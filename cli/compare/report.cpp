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

std::string Recommendation(const std::vector<SettingScore>& scores) {
  if (scores.empty()) return "No frames, no recommendation.";
  const SettingScore& best = scores.front();
  if (best.setting.IsRepetition() || best.gain <= 0) {
    Setting repetition;
    repetition.interlacedSpread = best.setting.interlacedSpread;
    repetition.progressive = !repetition.interlacedSpread;
    return "Recommended: plain repetition (quorvel " + JoinOptions(repetition) +
           "; in the host " + kVerticalLabel + " 0, " + kHorizontalLabel +
           " off); no setting improves on it for this material.";
  }
  // In a host the spread follows the material; the check box picks the rule.
  const Setting& s = best.setting;
  std::string line = "Recommended: " + SettingName(s) + ", " + FormatGain(best.gain) +
                     " dB over plain repetition (quorvel " + JoinOptions(s) + "; in the host " +
                     kVerticalLabel + " " + std::to_string(s.vertical) + ", " + kHorizontalLabel +
                     (s.horizontal ? " on" : " off");
  if (s.vertical != 0)
    line += std::string(", ") + kProgressiveLabel + (s.progressive ? " on" : " off");
  return line + ").";
}

std::string FormatTable(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  std::string out = "quorvel compare: " + m.source + ", " + std::to_string(m.width) + "x" +
                    std::to_string(m.height) + " " + std::to_string(m.bitDepth) + "-bit, " +
                    std::to_string(m.frames) + (m.frames == 1 ? " frame, " : " frames, ") +
                    ScanName(m.interlaced) + "\n";
  out += "Chroma subsampled to 4:2:0, rebuilt under each setting, PSNR against the 4:4:4 source\n";
  out += "(all frames, peak " + std::to_string((1 << m.bitDepth) - 1) +
         "); gain over plain repetition. Best first.\n\n";
  char line[256];
  std::snprintf(line, sizeof(line), "  %-46s %9s %9s %10s   %s\n", "setting", "Cb PSNR",
                "Cr PSNR", "gain", "quorvel options");
  out += line;
  for (const SettingScore& s : scores) {
    std::string name = SettingName(s.setting);
    if (s.setting.IsRepetition()) name += " (plain repetition)";
    std::snprintf(line, sizeof(line), "  %-46s %6s dB %6s dB %7s dB   %s\n", name.c_str(),
                  FormatPsnr(s.cbPsnr).c_str(), FormatPsnr(s.crPsnr).c_str(),
                  FormatGain(s.gain).c_str(), JoinOptions(s.setting).c_str());
    out += line;
  }
  return out + "\n" + Recommendation(scores) + "\n";
}

std::string FormatJson(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  std::string out = "{\n";
  out += "  \"source\": " + JsonString(m.source) + ",\n";
  out += "  \"width\": " + std::to_string(m.width) + ",\n";
  out += "  \"height\": " + std::to_string(m.height) + ",\n";
  out += "  \"bitDepth\": " + std::to_string(m.bitDepth) + ",\n";
  out += "  \"frames\": " + std::to_string(m.frames) + ",\n";
  out += "  \"scan\": \"" + ScanName(m.interlaced) + "\",\n";
  out += "  \"settings\": [";
  for (size_t i = 0; i < scores.size(); ++i) {
    const SettingScore& s = scores[i];
    const char* rule = s.setting.vertical == 0 ? "null"
                       : s.setting.progressive ? "\"progressive\""
                                               : "\"interlaced\"";
    out += i == 0 ? "\n" : ",\n";
    std::string options;
    for (const std::string& arg : QuorvelOptions(s.setting))
      options += (options.empty() ? "" : ", ") + JsonString(arg);
    out += "    {\"vertical\": " + std::to_string(s.setting.vertical) +
           ", \"horizontal\": " + (s.setting.horizontal ? "true" : "false") +
           ", \"rule\": " + rule + ", \"name\": " + JsonString(SettingName(s.setting)) +
           ", \"options\": [" + options + "]" +
           ", \"cbPsnr\": " + JsonNumber(s.cbPsnr) + ", \"crPsnr\": " + JsonNumber(s.crPsnr) +
           ", \"chromaPsnr\": " + JsonNumber(s.chromaPsnr) + ", \"gain\": " + JsonNumber(s.gain) +
           "}";
  }
  out += scores.empty() ? "],\n" : "\n  ],\n";
  out += "  \"recommendation\": " + JsonString(Recommendation(scores)) + "\n}\n";
  return out;
}

}  // namespace quorvel::cli
