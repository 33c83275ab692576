// Every threshold of the estimate from a 4:2:0 stream alone: what it means,
// and in a line why it stands where it does. How each was tuned, on which
// clips, is in docs/measurements/tuning.md.
#pragma once

#include <cstdint>

namespace quorvel::cli {

// dB by which the chroma stand-in may find the luma's choice worse than its
// own best; beyond it both stand-ins rank, by their mean (RankEstimates; not
// where the chroma is in the estimate already). Between the largest
// disagreement where ranking by both was wrong, 0.66, and the smallest where
// only both ranked right, 0.74.
constexpr double kChromaDisagreement = 0.7;

// dB within which the luma's estimates of settings are a tie, put in the
// chroma stand-in's order (LeaveTiesToTheChroma): above the luma's wrong-way
// gaps, 0.01 to 0.07.
constexpr double kLumaTie = 0.1;

// dB below which vertical 3 first on the estimate that ranks yields to plain
// vertical repetition (the same horizontal pass and spread): the luma,
// sharper than the chroma, leans to interpolating. Not on moving interlaced
// video made by fields (RankingRules). Leads this small were up to 0.45 dB
// wrong, and right by 0.05 dB at most.
constexpr double kRepetitionTie = 0.15;

// dB below which vertical 3 first on the estimate that ranks yields to plain
// repetition where the chroma stand-in finds repetition better (by up to
// kWitnessingChromaLead): the luma's lean to interpolating, which the
// chroma's own test does not share. Read on the luma stand-in's gains where
// the chroma is in the estimate; not on soft chroma (kSoftChroma,
// RankingRules). The leads it turned, 0.10 to 0.67 dB, were repetition's on
// 40 streams of 47; at 1 dB it took in leads that were vertical 3's.
constexpr double kWitnessedRepetitionTie = 0.7;

// dB up to which the chroma stand-in's preference for repetition witnesses
// the luma's lean (kWitnessedRepetitionTie); by more, it is the chroma's own
// sharp edges, which one octave down it takes repetition to keep. Between
// its preferences where the advice turned rightly, 0.00 to 0.18, and the
// built-in clip's, 0.33 and 0.38, where it turned wrongly.
constexpr double kWitnessingChromaLead = 0.25;

// The stream's chroma is softer than the luma stand-in where its share of
// fine detail is below this share of the stand-in's (ChromaFineDetail): then
// vertical 0 first yields to vertical 3 (kSoftChromaRepetitionLead) and
// vertical 3 first never to repetition. On interlaced video that moves, only
// where its chroma reads as made by fields, and there only repetition's
// witness falls away (RankingRules). Above the 0.59 to 0.84 of the clips
// where vertical 3 was truly better, below most photographs' 0.9 to 1.3.
constexpr double kSoftChroma = 0.85;

// dB up to which vertical 0 first on the estimate that ranks yields to
// vertical 3 (the same horizontal pass and spread) on chroma softer than the
// stand-in (PreferInterpolation): the estimate put vertical 0 ahead there by
// up to 0.11 dB, and 0.3 leaves room for its own error.
constexpr double kSoftChromaRepetitionLead = 0.3;

// Where the chroma was made field by field, the estimate that ranks is a
// blend, in dB, of the luma stand-in's score and the chroma stand-in's
// corrected for scale (kScaleCorrection); this is the chroma's weight in it,
// the luma's the rest. The luma alone, sharper than the chroma and combing
// more where the fields move, sends zooms and pans to the spread by fields.
// The middle of a ridge, from 0.3 uncorrected to 0.7 corrected by 0.57, that
// gave the same advice within a few streams.
constexpr double kFieldMadeChromaWeight = 0.5;

// The share of how much better the luma stand-in scores one octave down (its
// own 4:2:0 subsampled once more, as the chroma stand-in is) than at full
// size that is taken off the chroma stand-in's score in that blend: the
// middle of the same ridge.
constexpr double kScaleCorrection = 0.5;

// A pixel moves when its luma changes by more than this between frames (8
// bits, scaled with the depth), for the scan reading and for softening within
// fields: above the noise of most sources.
constexpr int32_t kMotionThreshold = 6;

// The moving part and the still rest of an interlaced frame are weighed
// apart only where each has this much luma detail (root mean square of the
// difference between neighbouring 4:2:0 lines, 8 bits, scaled with the
// depth); else the frame is scored whole. The noise level of
// kMotionThreshold: below it, as in a pan's black surround, a region is flat
// or noise.
constexpr int32_t kMinRegionDetail = kMotionThreshold;

// Below this share of moving pixels (kMotionThreshold) a frame gives no
// evidence of its scan.
constexpr double kMinMovingShare = 0.002;

// Share of the frame's own combing by which a cross weave must comb more than
// the frame to tell its scan, or less where the frame itself does not comb
// (kOwnFieldCombing); within it every weave combs alike. The one combing
// clearly less is the field order, two alike progressive. Combing less comes
// of motion in steps, which combs most within the frame or field pair
// spanning a step; it tells nothing where the frame combs, in fast motion: a
// shaken interlaced picture's cross weave combed less there too.
constexpr double kCrossWeaveExcess = 0.1;

// Cross weaves this far apart (share of their sum) are one field order;
// closer, progressive. Between progressive frames' 0.06 and interlaced
// ones' 0.28.
constexpr double kFieldOrderSpread = 0.2;

// kCrossWeaveExcess for a clip's faint motion pooled (every pixel that
// changes, over the frames that do not tell alone), read where too few frames
// tell (kTellingOneIn) and for the field order where no telling frame reads
// one. Between noise, which combs every weave alike (pooled within 0.001),
// and the slowest smooth pans tried, 0.05 and more.
constexpr double kPooledCrossWeaveExcess = 0.02;

// A frame combs itself when it combs this many times more against the other
// field than against its own field two rows away: where every weave combs
// alike it then reads interlaced, and where it does not comb, cross weaves
// combing less tell (kCrossWeaveExcess).
constexpr double kOwnFieldCombing = 1.5;

// A clip's scan is read from its frames when at least this many of them
// tell...
constexpr int64_t kMinTellingFrames = 2;
// ...and at least one in this many; fewer is read from the faint motion of
// the others pooled (kPooledCrossWeaveExcess), or is a still clip that fits
// both. Above the two or three stray telling frames of 24 that misled
// stepped interlaced pans, within the 3 of 12 of a progressive clip turning
// slowly.
constexpr int64_t kTellingOneIn = 6;

// Share of the telling frames that must read interlaced (either field order,
// or none) for the clip to be; below, it is progressive.
constexpr double kInterlacedShare = 0.5;

// Frames that read the less common field order, as a share of those that
// read interlaced otherwise (the more common order, or none where every
// weave combs alike), from which the orders are mixed and the clip is
// progressive: real interlacing reads one order, or none, on nearly every
// frame with evidence. A thin margin between stepped interlacing's 1 in 4
// at most and the least mixed progressive clip's 1 in 3.
constexpr double kMixedFieldOrder = 0.3;

// A still or interlaced clip's two subsampling correlations closer than this
// tell nothing (Subsampling::Clear): a still clip, or one read from its faint
// motion pooled, is then taken as its I tag says; a clip whose frames move
// and read interlaced as made from whole frames, the reading that costs
// least where it is wrong. Below frozen interlaced frames' 0.1 to 0.5; a
// progressive frame's fields hardly differ.
constexpr double kSubsamplingMargin = 0.05;

// Pixels sideways of each other up to which a frozen frame's fields are
// looked for (FieldDisplacement): the pans measured displaced them by 1 or 2,
// one twice as fast by 3.
constexpr int32_t kMaxFieldShift = 3;

// ...and the share by which the best shift must match better than none and
// than the same shift the other way for them to read as displaced: between
// the 0.2 % at most of frozen frames that move otherwise and the 5 % and more
// of displaced ones.
constexpr double kFieldShiftMargin = 0.02;

}  // namespace quorvel::cli
