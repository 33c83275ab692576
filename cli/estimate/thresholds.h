// Every threshold of the estimate from a 4:2:0 stream alone, each with why it
// stands where it does. How each was tuned, on which clips, is in
// docs/advice.md ("The thresholds and how they were tuned").
#pragma once

#include <cstdint>

namespace quorvel::cli {

// dB the chroma stand-in may find the luma's choice worse than its own before
// both stand-ins rank: wrong rankings by both came up to 0.66, rankings only
// both get right from 0.74.
constexpr double kChromaDisagreement = 0.7;

// dB below which the luma's estimates of two settings are a tie that the
// chroma stand-in breaks: the luma's wrong-way gaps measured 0.01 to 0.07.
constexpr double kLumaTie = 0.1;

// dB below which vertical 3 first on the luma yields to plain vertical
// repetition (same horizontal pass and spread): the luma, sharper than the
// chroma, leans to interpolating; on the tuning clips such a lead was up to
// 0.44 dB wrong, and where vertical 3 was truly better, by 0.05 dB at most.
// (Not on moving interlaced video made by fields: see RankingRules.)
constexpr double kRepetitionTie = 0.15;

// dB below which vertical 3 first on the estimate that ranks yields to
// plain repetition where the chroma stand-in finds repetition better (by up
// to kWitnessingChromaLead): the luma's lean to interpolating, which the
// chroma's own test does not share. On seven sets of clips this turned the
// advice on 47 streams (leads of 0.10 to 0.67 dB) to repetition: truly
// better on 40, worse on 6 (by 0.03 to 0.30 dB), the same on one. Raised
// to 1 dB, it turned leads above 0.7 dB that were vertical 3's truly.
// (Not on soft chroma: see kSoftChroma and RankingRules.)
constexpr double kWitnessedRepetitionTie = 0.7;

// dB up to which the chroma stand-in's preference for repetition witnesses
// the luma's lean: where the advice turned rightly, it preferred repetition
// by 0.00 to 0.18 dB. By more, it is the chroma's own sharp edges, which one
// octave down it takes repetition to keep: the built-in clip's saturated
// shapes, 0.33 and 0.38 dB, where vertical 3 was truly better by 0.29 and
// 0.50 dB.
constexpr double kWitnessingChromaLead = 0.25;

// The stream's chroma is softer than the luma stand-in where its share of
// fine detail is below this share of the stand-in's (ChromaFineDetail).
// Clips of most photographs read 0.9 to 1.3; of photographs whose chroma
// was rebuilt once from a smaller 4:2:0, 0.6 to 0.9. Below 0.85, wherever
// the estimate put vertical 0 first on such a clip (not interlaced video
// that moves), vertical 3 was truly better, by 0.1 to 1.5 dB; those clips
// read 0.59 to 0.84 (at 0.8, three of them were lost). On interlaced video
// that moves, read as made by fields, it only keeps repetition's witness
// from turning vertical 3 first: a rendered building's chroma, reading 0.65
// to 0.75, lost 0.48 to 0.90 dB so on eight of its streams.
constexpr double kSoftChroma = 0.85;

// dB below which vertical 0 first on the estimate that ranks yields to
// vertical 3 (same horizontal pass and spread) on chroma softer than the
// stand-in: there the estimate put vertical 0 ahead by up to 0.11 dB, and
// 0.3 leaves room for the estimate's own error (0.2 and 0.5 gave the same
// advice).
constexpr double kSoftChromaRepetitionLead = 0.3;

// Where the chroma was made field by field, the estimate that ranks is a
// blend, in dB, of the luma stand-in's score and the chroma stand-in's
// corrected for scale; this is the chroma's weight in it, the luma's the
// rest. The luma alone, sharper than the chroma and combing more where the
// fields move, sent such clips of zooms and camera pans to the spread by
// fields where the whole-frame spread was truly better by up to 1.2 dB. On
// the two sets of clips the weights were tried on, a ridge from a chroma
// weight of 0.3 uncorrected to 0.7 corrected by 0.57 gave the same advice
// within a few streams; its middle was taken, and checked on the others.
constexpr double kFieldMadeChromaWeight = 0.5;

// The chroma stand-in's score, one octave down, is corrected by this share
// of how much better the luma stand-in scores one octave down (its own
// 4:2:0 subsampled once more, as the chroma stand-in is) than at full size:
// the middle of the ridge above.
constexpr double kScaleCorrection = 0.5;

// A pixel moves when it changes by more than this between frames (8 bits,
// scaled with the depth): above the noise of most sources.
constexpr int32_t kMotionThreshold = 6;

// The moving part and the still rest of an interlaced frame are weighed
// apart only where each has this much luma detail (root mean square of the
// difference between neighbouring 4:2:0 lines, 8 bits, scaled with the
// depth): below, as in a pan's black surround, the region is flat or noise.
constexpr int32_t kMinRegionDetail = kMotionThreshold;

// Below this share of moving pixels a frame gives no evidence of its scan.
constexpr double kMinMovingShare = 0.002;

// The cross weaves tell the scan only when one combs more than the frame's own
// combing by this share of it; below, every weave combs alike. Or less by as
// much, where the frame itself does not comb (see kOwnFieldCombing): motion
// that moves in steps (a slow pan cropped to whole pixels, a picture turned
// and resampled anew every frame) combs most within the frame or field pair
// spanning a step, and a smooth picture's fine rows can comb less paired
// with another moment's than with their own. Read the same way: the cross
// weave combing clearly less is the field order, two alike progressive.
// Where the frame combs, in fast motion, a cross weave combing less tells
// nothing: a shaken interlaced picture's did so on most frames.
constexpr double kCrossWeaveExcess = 0.1;

// Cross weaves this far apart (share of their sum) are one field order:
// progressive frames stay within 0.06, interlaced ones from 0.28.
constexpr double kFieldOrderSpread = 0.2;

// The same for a clip's faint motion pooled (every pixel that changes, over
// every frame), read where too few frames tell alone. Noise combs every
// weave alike: pictures held still under fresh noise pooled within 0.001 of
// it, the slowest smooth pans tried 0.05 and more.
constexpr double kPooledCrossWeaveExcess = 0.02;

// Where every weave combs alike, a frame combing this many times more against
// the other field than against its own field two rows away is interlaced.
constexpr double kOwnFieldCombing = 1.5;

// A clip's scan is read when at least this many of its frames tell...
constexpr int64_t kMinTellingFrames = 2;
// ...and at least one in this many: fewer is read from the faint motion of
// the others pooled, or is a still clip that fits both. Interlaced video
// panned a quarter of a pixel a moment, stepping now and then, has two or
// three frames of 24 that tell, progressive where a step falls between
// frames, or of either order; its pooled faint motion reads it right.
// One in 20 misread seven such clips of 160; one in 4 to 7 none, and a
// progressive clip turning slowly needs its 3 telling frames of 12.
constexpr int64_t kTellingOneIn = 6;

// Share of the telling frames that must read interlaced for the clip to be.
constexpr double kInterlacedShare = 0.5;

// The scan: frames that read the less common field order, as a share of
// those that read interlaced otherwise (the more common order, or no order
// where every weave combs alike), from which the orders are mixed and the
// clip is progressive. A hand-held progressive clip whose frames jump rows
// reads both orders and seldom neither (1 top against 3 bottom first on
// the one seen); real interlacing reads one order, or none, on nearly every
// frame with evidence (a shaken picture, interlaced, read 2 frames of the
// other order against 7 of its own and 13 of none; interlaced video panned
// slowly, in steps, read at most 1 frame of the other order in 4 of its
// own). A thin margin: the hand-held clip's 1 in 3 is the least mixed
// progressive clip seen; the others that read an order at all read 1 in 2
// or more.
constexpr double kMixedFieldOrder = 0.3;

// A still or interlaced clip's subsampling correlations closer than this
// tell nothing: frozen interlaced frames read 0.1 to 0.5 apart, progressive
// ones, whose fields hardly differ, within 0.06, and moving interlaced video
// of a smooth picture as little as 0.005 apart. A still clip is then taken
// as its I tag says; a clip whose frames move and read interlaced as made
// from whole frames. Taken as made by fields, whole-frame chroma of a smooth
// picture panned or zoomed (the two 0.005 to 0.03 apart) was scored up to
// 3 dB short; the other way round, field-made chroma lost 0.09 dB at most.
constexpr double kSubsamplingMargin = 0.05;

// A frozen frame's fields are looked for up to this many pixels sideways of
// each other: the pans measured displaced them by 1 or 2, one twice as
// fast by 3.
constexpr int32_t kMaxFieldShift = 3;

// ...and read as displaced where the best shift matches this share better
// than none (and than the same shift the other way): displaced frames of the
// photographs panned matched 5 to 111 % better, every progressive frame best
// with no shift at all.
constexpr double kFieldShiftMargin = 0.02;

}  // namespace quorvel::cli
