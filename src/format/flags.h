// The flag words that travel between the subsystems, one definition of each
// bit: a movie's request and state flags, the header's video flags, the
// conversion flags (a movie contributes its bits 0x70030000 to them, and a
// display buffer's surface flags are made to be ORed in), the destination
// format codes and the track formats.
#pragma once
#include <cstdint>

namespace dova {

// Request and state flags of a movie; the same bits in the header's video
// flags and in the conversion flags mean the same thing there.
inline constexpr uint32_t kFormatMask = 0x0000000F;         // conversion: destination format code
inline constexpr uint32_t kUseFrameRate = 0x00001000;       // take the preset frame rate
inline constexpr uint32_t kPreload = 0x00002000;            // read the whole movie at open
inline constexpr uint32_t kKeepTrackRequest = 0x00004000;   // take the preset track list
inline constexpr uint32_t kOldBitstream = 0x00008000;       // revisions before 'i': no luma length word,
                                                            // sign-magnitude colours
inline constexpr uint32_t kChromaSwapFlag = 0x00010000;     // the two chroma planes exchanged
inline constexpr uint32_t kGrayscaleFlag = 0x00020000;      // luma only (header: a grayscale movie)
inline constexpr uint32_t kNoMmxFlag = 0x00040000;          // the plain conversion path
inline constexpr uint32_t kNeverSkip = 0x00080000;          // never skip a late copy
inline constexpr uint32_t kAlphaPlane = 0x00100000;         // header: sections start with the alpha
                                                            // plane; request: decode it
inline constexpr uint32_t kNoReadAheadFill = 0x00200000;    // do not fill the read-ahead ring at open
inline constexpr uint32_t kUseSimulatedSpeed = 0x00400000;  // take the preset simulated read speed
inline constexpr uint32_t kSourceFileHandle = 0x00800000;   // the movie is in an open file
inline constexpr uint32_t kUseReadAhead = 0x01000000;       // take the preset read-ahead size
inline constexpr uint32_t kSourceMemoryImage = 0x04000000;  // the movie is a complete memory image
inline constexpr uint32_t kNoBackgroundReading = 0x08000000;
inline constexpr uint32_t kShownDirectly = 0x04000000;      // display surface: visible without presenting
inline constexpr uint32_t kScalingRequested = 0x08000000;   // display surface: the open asked for scaling
inline constexpr uint32_t kScaleModeMask = 0x70000000;      // scaling and interlace mode 0..7
inline constexpr int kScaleModeShift = 28;
inline constexpr uint32_t kFullCopyFlag = 0x80000000;       // conversion: the whole rectangle
// A display surface's flag that its next frame must be converted in full:
// the full-copy bit, so that the surface flags can be ORed in.
inline constexpr uint32_t kNeedsRefresh = kFullCopyFlag;

// Destination format codes (the low four conversion flag bits).
enum FormatCode {
  kFormatNone = 0, kFormatBgr24 = 1, kFormatRgb24 = 2, kFormatXrgb32 = 3, kFormatXbgr32 = 4,
  kFormatArgb32 = 5, kFormatAbgr32 = 6, kFormat4444 = 7, kFormat5551 = 8, kFormat555 = 9,
  kFormat565 = 10, kFormat16Blue6 = 11, kFormat16Red4 = 12, kFormatYuy2 = 13, kFormatUyvy = 14,
  kFormatYv12 = 15
};

// Bytes per pixel of a destination format (YV12: 1, its luma plane; none: 0).
constexpr uint32_t BytesPerPixelOfFormat(uint32_t code) {
  code &= kFormatMask;
  return code == kFormatNone ? 0 : code <= kFormatRgb24 ? 3 : code <= kFormatAbgr32 ? 4 : code == kFormatYv12 ? 1 : 2;
}

// A track format: the sample rate in bits 0 to 15; bit 28 the DCT variant
// (unless bit 31, the DFT variant); bit 29 stereo; bit 30 16-bit output.
inline constexpr uint32_t kTrackRateMask = 0x0000FFFFu;
inline constexpr uint32_t kTrackDct = 0x10000000u;
inline constexpr uint32_t kTrackStereo = 0x20000000u;
inline constexpr uint32_t kTrackSixteenBit = 0x40000000u;
inline constexpr uint32_t kTrackDft = 0x80000000u;

}  // namespace dova
