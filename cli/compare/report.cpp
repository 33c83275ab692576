/*
 * Turns the finished scores of a compare run into text: a table for people, and a JSON object for
 * programs. FormatTable and FormatJson assemble the two from the same summary and score list,
 * which they leave unchanged. The table opens with Header, which gathers the scan, siting and
 * stream-end lines, and MetadataLines is then slipped in under its first line. Both outputs end
 * with Recommendation, which takes the first score as the winner, so the list has to arrive sorted
 * best first. That sentence goes through Tr, which is why FormatJson switches to English before
 * building anything.
 */
#include "cli/compare/report.h"

#include <cmath>
#include <cstdio>

#include "cli/language/text_columns.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

// The format has to consume exactly one double. Text beyond 63 characters is cut off rather than
// written past the buffer; a two-decimal value such as -999.99 takes seven.
std::string Printf(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof(text), format, v);
  return text;
}

// JSON has no way to write infinity or NaN, so both become null; an infinite PSNR, from a rebuild
// without error, reaches programs that way. Finite values keep four decimals: 41.23456 gives
// 41.2346.
std::string JsonNumber(double v) { return std::isfinite(v) ? Printf("%.4f", v) : "null"; }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xE7 would be negative there,
    // fall below 0x20 and be escaped as a control character. Taken as 231 it is copied through, so
    // multi-byte text survives unchanged.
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

// The scan in JSON and options: "interlaced", "progressive".
std::string ScanName(bool interlaced) { return interlaced ? "interlaced" : "progressive"; }
// The scan in the user's words.
std::string ScanWord(bool interlaced) { return interlaced ? Tr("interlaced") : Tr("progressive"); }
std::string OnOff(bool on) { return on ? Tr("on") : Tr("off"); }

// The scan the rows' spreads follow, for JSON.
std::string ScanOf(const CompareSummary& m) { return m.Still() ? "still" : ScanName(m.interlaced); }

// The host's controls as it names them, 縦, 横補間 and プログレッシブ (in the
// sources as UTF-8 bytes): "縦 3, 横補間 on, プログレッシブ off".
std::string ControlsInTheHost(const Setting& s) {
  // With vertical 0 the progressive switch is left out. SettingWords drops the rule in the same
  // case and JsonRow writes it as null, so a change to this condition belongs in all three.
  if (s.vertical == 0)
    return Tr("\xe7\xb8\xa6 %1$d, \xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 %2$s", s.vertical,
              OnOff(s.horizontal));
  return Tr(
      "\xe7\xb8\xa6 %1$d, \xe6\xa8\xaa\xe8\xa3\x9c\xe9\x96\x93 %2$s, "
      "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xac\xe3\x83\x83\xe3\x82\xb7\xe3\x83\x96 %3$s",
      s.vertical, OnOff(s.horizontal), OnOff(s.progressive));
}

// "; in the host 縦 3, 横補間 on, プログレッシブ off" for a setting.
std::string HostControls(const CompareSummary& m, const Setting& s) {
  // In a host the spread follows the material: the host must take the clip
  // as it was scanned, which a stream with a wrong tag does not tell it.
  if (m.estimated)
    return Tr("; in the host, with the clip taken as %1$s, %2$s", ScanWord(s.interlacedSpread),
              ControlsInTheHost(s));
  // Here the host can go by the clip as it is, so the scan is not named. The leading semicolon is
  // part of the phrase because Recommendation sets it directly behind the options, inside the same
  // parentheses.
  return Tr("; in the host %1$s", ControlsInTheHost(s));
}

// A setting in the user's words: "vertical 3, horizontal off, progressive
// rule" (SettingName's English is the key JSON and pictures use).
std::string SettingWords(const Setting& s) {
  const std::string controls =
      Tr("vertical %1$d, horizontal %2$s", s.vertical, OnOff(s.horizontal));
  // Below this point vertical is not 0, so one of the two rules is named. The controls phrase goes
  // in whole as %1$s, which lets its translation serve all three forms.
  if (s.vertical == 0) return controls;
  return s.progressive ? Tr("%1$s, progressive rule", controls)
                       : Tr("%1$s, interlaced rule", controls);
}

std::string TagScan(char tag) {
  switch (tag) {
    case 'p': return Tr("progressive");
    case 't': return Tr("interlaced, top field first");
    case 'b': return Tr("interlaced, bottom field first");
    case 'm': return Tr("mixed");
    // The '?' tag lands here, so the sentence in ScanLines then reads that the tag says nothing
    // (I?).
    default: return Tr("nothing");
  }
}

std::string VerdictWords(const ScanVerdict& v) {
  // The English from DescribeVerdict is itself the lookup key, so its wording and the
  // translation's key have to match for a translated phrase to be found.
  return std::string(Translate(DescribeVerdict(v).c_str()));
}

// Whether the I tag says something other than what the pictures show.
bool TagDisagrees(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  // A still reading gives no scan to hold the tag against, so even a '?' tag counts as agreeing.
  // This test has to come before the one for '?' and 'm'.
  if (v.scan == ScanVerdict::Scan::kStill) return false;
  const bool readInterlaced = v.scan == ScanVerdict::Scan::kInterlaced;
  // A missing or mixed tag names no single scan, so it counts as a disagreement with any reading
  // that is not still; JsonDetection then reports tagAgrees as false.
  if (m.tag == '?' || m.tag == 'm') return true;
  if (IsInterlacedTag(m.tag) != readInterlaced) return true;
  // Both sides are interlaced or both progressive by now, so what is left is the field order. Tag
  // 't' against a reading of 'b' disagrees; an order of 0 means none was read, and the tag stands.
  return readInterlaced && v.order != 0 && v.order != m.tag;
}

// How a still or interlaced clip's chroma reads as made, and on what evidence.
std::string SubsamplingLine(const CompareSummary::Subsampling& s) {
  const bool fields = s.MadeByFields();
  const std::string way = fields ? Tr("field by field") : Tr("from whole frames");
  const std::string other = fields ? Tr("from whole frames") : Tr("field by field");
  // The three unclear cases print the correlations in a fixed order, by fields and then from whole
  // frames, because their sentence names both ways in that order. They differ in the reason given
  // for the choice. A clear reading leaves the switch for the return below.
  switch (s.Why()) {
    case CompareSummary::Subsampling::Basis::kLeastCost:
      return Tr(
          "Its chroma does not tell how it was made (its alternating lines follow the luma's made "
          "field by field\nwith correlation %1$.2f, from whole frames %2$.2f): taken as made %3$s, "
          "which costs least if wrong.\n",
          s.byFields, s.wholeFrames, way);
    case CompareSummary::Subsampling::Basis::kTag:
      return Tr(
          "Its chroma does not tell how it was made (its alternating lines follow the luma's made "
          "field by field\nwith correlation %1$.2f, from whole frames %2$.2f): taken as made %3$s, "
          "as its I tag says.\n",
          s.byFields, s.wholeFrames, way);
    case CompareSummary::Subsampling::Basis::kUntagged:
      return Tr(
          "Its chroma does not tell how it was made (its alternating lines follow the luma's made "
          "field by field\nwith correlation %1$.2f, from whole frames %2$.2f): taken as made "
          "%3$s.\n",
          s.byFields, s.wholeFrames, way);
    case CompareSummary::Subsampling::Basis::kChroma: break;
  }
  // Here the chosen way comes first, so the numbers swap with it. With 0.62 by fields and 0.31
  // from whole frames, a field-made clip reads "0.62, against 0.31 made from whole frames"; a
  // frame-made one puts its own figure in front.
  return Tr(
      "Its chroma reads as made %1$s: its alternating lines follow the luma's made that way "
      "(correlation %2$.2f, against %3$.2f made %4$s).\n",
      way, fields ? s.byFields : s.wholeFrames, fields ? s.wholeFrames : s.byFields, other);
}

// A siting the horizontal pass does not fit, and what that costs.
std::string SitingLine(const CompareSummary& m) {
  // Half of the last printed digit: a gain of 0.004 would show as "0.00 dB better", so it takes
  // the other sentence, while 0.006 shows as 0.01.
  if (m.plainUpsampleGain > 0.005)
    return Tr(
        "Its chroma sits between the columns (C%1$s), not on the even ones the horizontal "
        "pass\ntakes it to sit on: a plain upsample that knows the siting (as ffmpeg -vf "
        "format=yuv444p) does\nabout %2$.2f dB better than any setting here (estimated).\n",
        m.siting, m.plainUpsampleGain);
  return Tr(
      "Its chroma sits between the columns (C%1$s), not on the even ones the horizontal "
      "pass\ntakes it to sit on; a plain upsample that knows the siting does no better than "
      "the best setting\nhere (estimated).\n",
      m.siting);
}

// The lines about the scan of a stream scored without its original.
std::string ScanLines(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  // The interlaced percentage is given only when some frame showed telling motion, since it is a
  // share of those frames. Rounding is to the nearest whole number, so 0.876 prints as 88%.
  std::string out =
      v.WithEvidence() > 0
          ? Tr("Scan read from the pictures: %1$s (%2$d of %3$d frames examined show motion that "
               "tells, %4$d%% of them interlaced).\n",
               VerdictWords(v), v.WithEvidence(), v.examined,
               int(std::lround(100 * v.InterlacedShare())))
          : Tr("Scan read from the pictures: %1$s (%2$d of %3$d frames examined show motion that "
               "tells).\n",
               VerdictWords(v), v.WithEvidence(), v.examined);
  if (v.pooled)
    out +=
        Tr("No frame moves enough to tell alone: read from the faint motion of every frame "
           "together.\n");
  if (v.orderPooled)
    out +=
        Tr("No frame that tells reads a field order: it is read from the faint motion of the "
           "others together.\n");
  // The order of these branches sets what wins: a scan named by option comes before a still
  // reading, and that before the interlaced case. A progressive clip whose chroma making was not
  // read adds nothing here.
  if (m.scanOption != 0) {
    out += Tr("Scored as %1$s, as %2$s says.\n", ScanWord(m.scanOption == 'i'),
              "--" + ScanName(m.scanOption == 'i'));
  } else if (m.Still()) {
    out += Tr("Too little moves to tell: both readings fit, and both are scored.\n");
    if (m.subsampling.read) out += SubsamplingLine(m.subsampling);
    if (m.fieldsApart)
      out +=
          Tr("Its frozen frames hold two moments: one field lies sideways of the other, so the "
             "luma stands in\nsoftened within each field.\n");
    // Needs all three conditions: a still clip, fields that lie apart, and chroma read as made
    // from whole frames. Field-made chroma keeps the two moments separate, so the sentence would
    // not hold for it.
    if (m.fieldsApart && m.subsampling.read && !m.subsampling.MadeByFields())
      out += Tr(
          "Chroma made from whole frames has averaged the two moments together: subsampled "
          "once more, it\ncannot show what a setting misses, so it only breaks the luma's ties.\n");
  } else if (m.subsampling.read) {
    out += Tr("Interlaced: the rows spread it field by field and as whole frames, both scored.\n");
    out += SubsamplingLine(m.subsampling);
  }
  // Tested outside the branches above, so the note can also follow a scan named by option. It
  // compares the tag with the pictures, not with that option.
  if (TagDisagrees(m))
    out +=
        Tr("The stream's I tag says %1$s (I%2$s), its pictures %3$s: the options below name the "
           "scan, which overrides the tag.\n",
           TagScan(m.tag), m.tag, VerdictWords(v));
  return out;
}

// What the stream's end left out, and what of the original went unused.
std::string StreamEndLines(const CompareSummary& m) {
  std::string out;
  if (!m.lastIncomplete.empty())
    out += Tr("The last frame was incomplete and is left out: %1$s.\n", m.lastIncomplete);
  // The count goes in twice: the first picks the singular or plural sentence, the second fills
  // %1$d. Header passes it twice for the same reason.
  if (m.originalLonger)
    out +=
        TrN("The original goes on past the stream's last frame: its first %1$d frame was used.\n",
            "The original goes on past the stream's last frame: its first %1$d frames were used.\n",
            m.frames, m.frames);
  return out;
}

// The first line has to stay a single line ending in a newline, because FormatTable finds that
// newline to place the metadata. The stream-end lines follow it in both the measured and the
// estimated form.
std::string Header(const CompareSummary& m) {
  const std::string scan = m.Still() ? Tr("still") : ScanWord(m.interlaced);
  std::string out = TrN("quorvel compare: %1$s, %2$dx%3$d %4$d-bit, %5$d frame, %6$s\n",
                        "quorvel compare: %1$s, %2$dx%3$d %4$d-bit, %5$d frames, %6$s\n", m.frames,
                        m.source, m.width, m.height, m.bitDepth, m.frames, scan) +
                    StreamEndLines(m);
  // The largest sample value at this depth, 255 for 8 bits and 1023 for 10, quoted as the peak the
  // PSNR is measured against.
  const int peak = (1 << m.bitDepth) - 1;
  // With the 4:4:4 source at hand the scores are measured and the header ends here. Everything
  // below explains an estimate, so it may rely on m.estimated being set.
  if (!m.estimated)
    return out + Tr("Chroma subsampled to 4:2:0, rebuilt under each setting, PSNR against the "
                    "4:4:4 source\n(all frames, peak %1$d); gain over plain repetition. Best "
                    "first.\n",
                    peak);
  out += ScanLines(m);
  // An empty siting is shown as MPEG-2, and FormatJson writes "mpeg2" for it; a siting of 420jpeg
  // appears as C420jpeg.
  const std::string siting = m.siting.empty() ? std::string("MPEG-2") : "C" + m.siting;
  // The scale correction is tested before rankedByBoth, and the estimate sentence further down
  // tests the two in the same order. They have to stay in step, since that later sentence says
  // "weighed as above" and means the weights printed here.
  if (m.scaleCorrected)
    out +=
        Tr("Made field by field, the chroma ranks with the luma (weight %1$.1f): the chroma "
           "subsampled once\nmore as it was made, its score corrected for scale by %2$.1f of "
           "the luma's change between\nthat size and full size.\n",
           kFieldMadeChromaWeight, kScaleCorrection);
  else
    out += m.rankedByBoth
               ? Tr("The chroma subsampled once more as it was made finds the luma's choice "
                    "%1$.2f dB worse than its own: colour\nedges the luma lacks, so both rank.\n",
                    m.chromaDisagreement)
               : Tr("The chroma subsampled once more as it was made finds the luma's choice "
                    "%1$.2f dB worse than its own.\n",
                    m.chromaDisagreement);
  if (m.spreadPickedByLuma)
    out +=
        Tr("Made from whole frames, the chroma cannot judge a spread by fields, nor the "
           "settings within it:\nthe luma picks the spread, whose settings are listed first, "
           "and ranks them; the chroma breaks\nnear ties only.\n");
  if (m.chromaSofterThanStandIn)
    out +=
        Tr("The chroma has %1$.2f times the luma stand-in's share of fine detail: it is softer, "
           "so vertical 3\ngoes ahead of vertical 0 with the same horizontal pass where they "
           "are within %2$.1f dB.\n",
           m.chromaFineDetail, kSoftChromaRepetitionLead);
  if (!m.repetitionWitnessed)
    out +=
        Tr("The chroma has %1$.2f times the luma stand-in's share of fine detail: it is softer, so "
           "vertical 3\nfirst does not yield to repetition that the chroma subsampled once more "
           "prefers.\n",
           m.chromaFineDetail);
  if (!m.horizontalPassFits) out += SitingLine(m);
  if (m.scaleCorrected)
    out +=
        Tr("Estimated from luma and chroma: the luma subsampled as the chroma was (siting of "
           "%1$s),\nand the chroma and that luma subsampled once more the same way, rebuilt "
           "under each setting,\nPSNR against the full luma, the chroma and that luma's 4:2:0, "
           "weighed as above\n(%2$d frames across the clip, peak %3$d);\n",
           siting, m.scored, peak);
  else
    out +=
        m.rankedByBoth
            ? Tr("Estimated from luma and chroma: the luma subsampled as the chroma was (siting "
                 "of %1$s)\nand the chroma subsampled once more the same way, rebuilt under each "
                 "setting, PSNR of\nthe mean of the two errors against the full luma and the "
                 "chroma (%2$d frames across the clip, peak %3$d);\n",
                 siting, m.scored, peak)
            : Tr("Estimated from luma: the luma subsampled as the chroma was (siting of %1$s), "
                 "rebuilt under\neach setting, PSNR against the full luma (%2$d frames across "
                 "the clip, peak %3$d);\n",
                 siting, m.scored, peak);
  // This closes whichever estimate sentence was chosen, each of which ends in a semicolon. The
  // true gain is explained under the same flag that adds its column in FormatTable.
  out += m.truth ? Tr("gain over plain repetition; true gain: the chroma's own, against the 4:4:4 "
                      "source. Best first.\n")
                 : Tr("gain over plain repetition. Best first.\n");
  return out;
}

// A still or interlaced clip's chroma as made from whole frames or by
// fields, with the evidence; null for a progressive clip or a named scan.
std::string JsonSubsampling(const CompareSummary& m) {
  const CompareSummary::Subsampling& s = m.subsampling;
  // Writes a bare null instead of an object, so the "subsampling" key is present in every
  // detection block and a reader needs to test its value, not its presence.
  if (!s.read) return "null";
  return std::string("{\"madeBy\": \"") + (s.MadeByFields() ? "fields" : "frames") +
         "\", \"clear\": " + (s.Clear() ? "true" : "false") +
         ", \"fieldsCorrelation\": " + JsonNumber(s.byFields) +
         ", \"framesCorrelation\": " + JsonNumber(s.wholeFrames) + "}";
}

std::string JsonDetection(const CompareSummary& m) {
  const ScanVerdict& v = m.reading;
  const bool interlaced = v.scan == ScanVerdict::Scan::kInterlaced;
  // The quotation marks belong to the values, because null has to appear without them. An
  // interlaced reading with no order gives null, as do progressive and still ones.
  const std::string order = interlaced && v.order == 't'   ? "\"top\""
                            : interlaced && v.order == 'b' ? "\"bottom\""
                                                           : "null";
  const char* reading = v.scan == ScanVerdict::Scan::kStill ? "still"
                        : interlaced                        ? "interlaced"
                                                            : "progressive";
  const std::string overridden =
      m.scanOption == 0 ? "null" : JsonString(std::string("--") + ScanName(m.scanOption == 'i'));
  // Ends in a comma and newline, so another member has to follow it; FormatJson writes "settings"
  // later on in every case.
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
         ", \"pooled\": " + (v.pooled ? "true" : "false") +
         ", \"orderPooled\": " + (v.orderPooled ? "true" : "false") +
         ", \"fieldsApart\": " + (m.fieldsApart ? "true" : "false") +
         ", \"overriddenBy\": " + overridden + ", \"subsampling\": " + JsonSubsampling(m) + "},\n";
}

std::string JsonRow(const CompareSummary& m, const SettingScore& s) {
  // As with the field order, the quotes are part of the string so that null can stand bare.
  // Vertical 0 is tested first, which hides the progressive flag a setting may still carry.
  const char* rule = s.setting.vertical == 0 ? "null"
                     : s.setting.progressive ? "\"progressive\""
                                             : "\"interlaced\"";
  // The options become a JSON array with one escaped string per argument, so a program can pass
  // them on without splitting the joined line that JoinOptions makes.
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
  // Rows carry these keys only for an estimate, and the true ones only when the original was there
  // to check against. The shared keys keep their place in both cases.
  if (m.estimated)
    row += ", \"lumaGain\": " + JsonNumber(s.lumaGain) +
           ", \"chromaGain\": " + JsonNumber(s.chromaGain);
  if (m.truth)
    row += ", \"trueChromaPsnr\": " + JsonNumber(s.trueChromaPsnr) +
           ", \"trueGain\": " + JsonNumber(s.trueGain);
  return row + "}";
}

}  // namespace

std::string FormatPsnr(double psnr) {
  // An infinite PSNR means there was no error at all, which the table shows as a word; JsonNumber
  // writes the same value as null.
  return std::isfinite(psnr) ? Printf("%.2f", psnr) : Tr("exact");
}

std::string FormatGain(double gain) {
  // Infinity arises when one side of the comparison has no error. Finite gains keep their sign, so
  // 0.5 prints as +0.50 and a loss is told apart at a glance.
  if (std::isinf(gain)) return gain > 0 ? "+inf" : "-inf";
  return Printf("%+.2f", gain);
}

std::string JoinOptions(const Setting& s) {
  std::string line;
  // Arguments are joined with single spaces and without quoting, which suits display and copying
  // as long as no argument holds a space.
  for (const std::string& arg : QuorvelOptions(s)) line += (line.empty() ? "" : " ") + arg;
  return line;
}

std::string Recommendation(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  // Has to come before front(), which is undefined on an empty vector.
  if (scores.empty()) return Tr("No frames, no recommendation.");
  const SettingScore& best = scores.front();
  const std::string estimated = !m.estimated            ? ""
                                : m.EstimatedFromBoth() ? Tr(" (estimated from luma and chroma)")
                                                        : Tr(" (estimated from luma)");
  const std::string still =
      m.Still() ? Tr("The pictures fit both readings; the one that scores best is recommended. ")
                : "";
  // A first row that gains nothing is not worth recommending: at -0.02 dB the advice is plain
  // repetition, although that row heads the table.
  if (best.setting.IsRepetition() || best.gain <= 0) {
    // The other members keep their defaults, which have to mean plain repetition for the printed
    // options to match the sentence. The spread is taken from the best row, and the rule is set to
    // go with it: progressive for a whole-frame spread, interlaced for one by fields.
    Setting repetition;
    repetition.interlacedSpread = best.setting.interlacedSpread;
    repetition.progressive = !repetition.interlacedSpread;
    return still + Tr("Recommended: plain repetition (quorvel %1$s%2$s); no setting improves on "
                      "it for this material%3$s.",
                      JoinOptions(repetition), HostControls(m, repetition), estimated);
  }
  const Setting& s = best.setting;
  return still + Tr("Recommended: %1$s, %2$s dB over plain repetition%3$s (quorvel %4$s%5$s).",
                    SettingWords(s), FormatGain(best.gain), estimated, JoinOptions(s),
                    HostControls(m, s));
}

// What a file's stream says of itself, and where its pictures disagree.
std::string MetadataLines(const CompareSummary& m) {
  const CompareSummary::Metadata& d = m.metadata;
  // An empty codec marks that there is no metadata, and FormatJson leaves out its "metadata"
  // object on the same test. The empty string then makes the insertion in FormatTable a no-op.
  if (d.codec.empty()) return "";
  auto known = [](const std::string& v) { return v.empty() ? std::string("unknown") : v; };
  std::string out =
      Tr("The file says: %1$s %2$s, field order %3$s, chroma sited %4$s, matrix "
         "%5$s, range %6$s.\n",
         d.codec, d.pixelFormat, known(d.fieldOrder), known(d.chromaLocation), known(d.colorSpace),
         known(d.colorRange));
  const bool readInterlaced = m.reading.scan == ScanVerdict::Scan::kInterlaced;
  // "The pictures decide" holds only when an estimate was made from them, they were not still, and
  // no option named the scan. Any file scan other than 'p' or '?' counts as interlaced, so 't'
  // against a progressive reading prints the note.
  if (m.estimated && !m.Still() && m.scanOption == 0 && d.scan != '?' &&
      (d.scan != 'p') != readInterlaced)
    out += Tr("Its field order says %1$s, its pictures %2$s: the pictures decide.\n",
              d.scan == 'p' ? Tr("progressive") : Tr("interlaced"), DescribeVerdict(m.reading));
  return out;
}

std::string FormatTable(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  std::string out = Header(m);
  // Goes in just behind the title line and ahead of whatever else Header wrote, including the
  // stream-end lines.
  out.insert(out.find('\n') + 1, MetadataLines(m));
  out += "\n";
  // Columns counted on screen: a heading in Japanese takes two per character.
  out += "  " + PadToColumns(Tr("setting"), 46) + " " +
         PadLeftToColumns(m.estimated ? Tr("Cb est.") : Tr("Cb PSNR"), 9) + " " +
         PadLeftToColumns(m.estimated ? Tr("Cr est.") : Tr("Cr PSNR"), 9) + " " +
         PadLeftToColumns(Tr("gain"), 10) + (m.truth ? PadLeftToColumns(Tr("true gain"), 12) : "") +
         "   " + Tr("quorvel options") + "\n";
  for (const SettingScore& s : scores) {
    std::string name = SettingWords(s.setting);
    if (s.setting.IsRepetition()) name = Tr("%1$s (plain repetition)", name);
    // Four spaces, a five-character gain such as +0.50 and " dB" make twelve columns, the width of
    // the "true gain" heading. The other headings are sized alike: 9 is 6 plus " dB", and 10 is 7
    // plus " dB". Change the two sides together.
    const std::string truth = m.truth ? "    " + FormatGain(s.trueGain) + " dB" : "";
    out += "  " + PadToColumns(name, 46) + " " + PadLeftToColumns(FormatPsnr(s.cbPsnr), 6) +
           " dB " + PadLeftToColumns(FormatPsnr(s.crPsnr), 6) + " dB " +
           PadLeftToColumns(FormatGain(s.gain), 7) + " dB" + truth + "   " +
           JoinOptions(s.setting) + "\n";
  }
  return out + "\n" + Recommendation(m, scores) + "\n";
}

std::string FormatJson(const CompareSummary& m, const std::vector<SettingScore>& scores) {
  // For programs: English whatever the user's language.
  const LanguageScope english(Language::kEnglish);
  // Members up to "settings" end in a comma and newline, and "recommendation" closes the object
  // without one. New or optional members therefore go before it.
  std::string out = "{\n";
  out += "  \"source\": " + JsonString(m.source) + ",\n";
  out += "  \"width\": " + std::to_string(m.width) + ",\n";
  out += "  \"height\": " + std::to_string(m.height) + ",\n";
  out += "  \"bitDepth\": " + std::to_string(m.bitDepth) + ",\n";
  out += "  \"frames\": " + std::to_string(m.frames) + ",\n";
  out += "  \"scan\": \"" + ScanOf(m) + "\",\n";
  // This key and "originalLonger" are written only when they apply, so for a reader their absence
  // means the stream ended whole and the original ran no longer than the stream.
  if (!m.lastIncomplete.empty())
    out += "  \"lastFrameIncomplete\": " + JsonString(m.lastIncomplete) + ",\n";
  if (m.originalLonger) out += "  \"originalLonger\": true,\n";
  if (m.estimated) {
    out += std::string("  \"estimatedFrom\": \"") +
           (m.EstimatedFromBoth() ? "luma and chroma" : "luma") + "\",\n";
    out += "  \"chromaDisagreement\": " + JsonNumber(m.chromaDisagreement) + ",\n";
    out += std::string("  \"spreadPickedByLuma\": ") + (m.spreadPickedByLuma ? "true" : "false") +
           ",\n";
    out += std::string("  \"scaleCorrected\": ") + (m.scaleCorrected ? "true" : "false") + ",\n";
    out += "  \"chromaFineDetail\": " + JsonNumber(m.chromaFineDetail) + ",\n";
    out += std::string("  \"chromaSofterThanStandIn\": ") +
           (m.chromaSofterThanStandIn ? "true" : "false") + ",\n";
    out += std::string("  \"repetitionWitnessed\": ") + (m.repetitionWitnessed ? "true" : "false") +
           ",\n";
    out += "  \"framesScored\": " + std::to_string(m.scored) + ",\n";
    out += "  \"siting\": " + JsonString(m.siting.empty() ? "mpeg2" : m.siting) + ",\n";
    out += std::string("  \"horizontalPassFits\": ") + (m.horizontalPassFits ? "true" : "false") +
           ",\n";
    if (!m.horizontalPassFits)
      out += "  \"plainUpsampleGain\": " + JsonNumber(m.plainUpsampleGain) + ",\n";
    out += JsonDetection(m);
  }
  if (!m.metadata.codec.empty()) {
    const CompareSummary::Metadata& d = m.metadata;
    out += "  \"metadata\": {\"codec\": " + JsonString(d.codec) +
           ", \"pixelFormat\": " + JsonString(d.pixelFormat) +
           ", \"fieldOrder\": " + JsonString(d.fieldOrder) +
           ", \"chromaLocation\": " + JsonString(d.chromaLocation) +
           ", \"colorSpace\": " + JsonString(d.colorSpace) +
           ", \"colorRange\": " + JsonString(d.colorRange) + "},\n";
  }
  out += "  \"settings\": [";
  // The separator is written ahead of each row, which avoids a trailing comma. With no rows the
  // array closes on the same line as "[]", and Recommendation gives its no-frames sentence.
  for (size_t i = 0; i < scores.size(); ++i) out += (i == 0 ? "\n" : ",\n") + JsonRow(m, scores[i]);
  out += scores.empty() ? "],\n" : "\n  ],\n";
  // Recommendation builds its text through Tr, so it stays English only while the language scope
  // opened at the top is in force. JsonString escapes it like any other text.
  out += "  \"recommendation\": " + JsonString(Recommendation(m, scores)) + "\n}\n";
  return out;
}

}  // namespace quorvel::cli
