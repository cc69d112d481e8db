// RGB(A) pictures to BT.601 studio-range YUV 4:2:0: the inverse of the
// player's colour conversion (luma 16..235, chroma centred on 128).
#pragma once
#include <cstdint>

#include "enc/picture.h"

namespace dova {

// rgba: width x height pixels of 4 bytes (R, G, B, A), rows packed. The
// picture must already be sized; alpha is copied when the picture has it.
void ConvertRgbaToPicture(const uint8_t* rgba, Picture& out);

}  // namespace dova
