// Pixel layouts as destination format codes, and the names of the styles.
#include "display/display_buffer.h"

namespace dova {

int32_t SurfaceFormatCode(const PixelFormat& f) {
  // A FourCC decides first: the three known ones give 13..15 and any other non-zero one -1; only 0
  // goes on to the RGB masks.
  switch (f.fourcc) {
    case kFourCcUyvy: return 14;
    case kFourCcYv12: return 15;
    case kFourCcYuy2: return 13;
    case 0: break;
    default: return -1;
  }
  switch (f.bits) {
    // 8-bit layouts give 0, which FillBlack leaves alone and the RGB device styles refuse.
    case 8: return 0;
    // Red in the top byte gives 1, or at 32 bits 3 without alpha and 5 with; other orders give 2,
    // 4 or 6.
    case 24: return f.red == 0xFF0000 ? 1 : 2;
    case 32:
      if (f.red == 0xFF0000) return f.alpha ? 5 : 3;
      return f.alpha ? 6 : 4;
    case 16: break;
    default: return -1;
  }
  // A 16-bit layout must match one listed set of masks whole; 5-5-5 with alpha 0x8000 is 8,
  // without it 9.
  if (f.red == 0xF800 && f.green == 0x07E0 && f.blue == 0x001F) return 10;
  if (f.red == 0x7C00 && f.green == 0x03E0 && f.blue == 0x001F) return f.alpha == 0x8000 ? 8 : 9;
  if (f.red == 0xFC00 && f.green == 0x03E0 && f.blue == 0x001F) return 11;
  if (f.red == 0xFC00 && f.green == 0x03F0 && f.blue == 0x000F) return 12;
  if (f.alpha == 0xF000 && f.red == 0x0F00 && f.green == 0x00F0 && f.blue == 0x000F) return 7;
  return -1;
}

const char* GetBlitStyleName(const DisplayBuffer* buffer) {
  static const char* const kNames[] = {
      "",
      "DirectDraw primary surface",
      "DIB Section",
      "DirectDraw YV12 overlay",
      "DirectDraw YUY2 overlay",
      "DirectDraw UYVY overlay",
      "DirectDraw YV12 off-screen surface",
      "DirectDraw YUY2 off-screen surface",
      "DirectDraw UYVY off-screen surface",
      "DirectDraw RGB off-screen video surface",
      "DirectDraw RGB off-screen system surface",
  };
  // Style 0 or any out-of-range value gives the empty first entry.
  if (!buffer || buffer->style < 1 || buffer->style > 10) return kNames[0];
  return kNames[buffer->style];
}

}  // namespace dova
