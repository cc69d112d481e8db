// The types of an 8x8 block of the video data, shared by the decoder, the
// encoder and the tools that report them.
#pragma once
#include <cstdint>

namespace dova {

enum BlockType : uint8_t {
  kTypeCopy = 0,      // the previous picture's block
  kTypeScaled = 1,    // a 16x16 area coded as one 8x8 block shown at twice the size
  kTypeMotion = 2,    // the previous picture moved by a vector
  kTypeRun = 3,       // colours in runs along a scan order
  kTypeResidue = 4,   // a moved block plus small corrections
  kTypeIntra = 5,     // transform-coded samples
  kTypeFill = 6,      // one colour
  kTypeInter = 7,     // a moved block plus transform-coded corrections
  kTypePattern = 8,   // two colours in a pattern
  kTypeRaw = 9,       // 64 samples as they are
  kTypeKeepFirst = 10,  // 10 to 15: the block keeps the target's samples
};
inline constexpr int kBlockTypeCount = 10;  // the types that code samples

// Names for reports, indexed by the type.
inline constexpr const char* kBlockTypeNames[kBlockTypeCount] = {"copy", "scaled", "motion", "run", "residue",
                                                                 "intra", "fill", "inter", "pattern", "raw"};

}  // namespace dova
