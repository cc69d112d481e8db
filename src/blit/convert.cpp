// The conversion entry: checks and clips the arguments, prepares the colour
// tables and dispatches on the destination format code.
#include "blit/convert.h"

#include <algorithm>
#include <new>

#include "blit/colour_tables.h"
#include "blit/driver.h"
#include "blit/tsc.h"

namespace dova {
namespace {


// The family of a code; codes 5 to 8 carry alpha only when there is a plane.
bool FamilyOf(int code, bool alpha, Family& f) {
  // Maps a format code to its blitter family. A false result means the code has no converting
  // family, and ConvertPicture then draws nothing.
  switch (code) {
    case kFormatBgr24: f = Family::k24; return true;
    case kFormatRgb24: f = Family::k24Reversed; return true;
    case kFormatXrgb32: f = Family::k32; return true;
    case kFormatXbgr32: f = Family::k32Reversed; return true;
    case kFormatArgb32: f = alpha ? Family::k32Alpha : Family::k32; return true;
    case kFormatAbgr32: f = alpha ? Family::k32ReversedAlpha : Family::k32Reversed; return true;
    // Without an alpha plane, these codes fall back to the plain 16-bit family, whose pixels carry
    // no alpha bits.
    case kFormat4444: f = alpha ? Family::k4444 : Family::k16; return true;
    case kFormat5551: f = alpha ? Family::k5551 : Family::k16; return true;
    // These codes can share one family because the 16-bit routines take each channel's bits and
    // shift from the colour tables' layout.
    case kFormat555: case kFormat565: case kFormat16Blue6: case kFormat16Red4:
      f = Family::k16; return true;
    case kFormatYuy2: f = Family::kYuy2; return true;
    case kFormatUyvy: f = Family::kUyvy; return true;
    default: return false;
  }
}

}  // namespace

Converter* CreateConverter() {
  // Probes for the time stamp counter before any conversion times its strategies. std::nothrow
  // makes an allocation failure return null.
  ProbeTimeStampCounter();
  return new (std::nothrow) Converter;
}

void DestroyConverter(Converter* converter) { delete converter; }

void PinConversionTuning(Converter* converter, LeadInChoice lead_in, DoublingChoice doubling) {
  if (!converter) return;
  converter->lead_in = lead_in;
  converter->doubling = doubling;
}

void ConvertPicture(Converter* converter, const ConvertSource& source, const ConvertDest& dest,
                    const uint8_t* change_map, int map_columns, uint32_t flags) {
  const int code = static_cast<int>(flags & kFormatMask);
  if (!converter || code == kFormatNone || !source.planes || !dest.pixels) return;
  // Whole chroma samples only: even plane sizes.
  const int pw = source.plane_width & ~1;
  const int ph = source.plane_height & ~1;
  if (source.x < 0 || source.y < 0 || source.x >= pw || source.y >= ph) return;
  // Clips the rectangle to what remains of the rounded planes: x 300 with width 64 on a 320-wide
  // plane gives w 20.
  const int w = std::min(source.width, pw - source.x);
  const int h = std::min(source.height, ph - source.y);
  if (w <= 0 || h <= 0) return;

  // YV12 is copied plane by plane rather than converted, and it takes the unrounded plane sizes.
  if (code == kFormatYv12) {
    CopyPlanarYv12(dest.pixels, dest.x, dest.y, dest.pitch, dest.height, source.planes, source.x,
                   source.y, w, h, source.plane_width, source.plane_height, flags);
    return;
  }
  Family family;
  if (!FamilyOf(code, source.alpha != nullptr, family)) return;
  const ConvertArgs args{dest.pixels, dest.x, dest.y, dest.pitch, source.planes,
                         source.x, source.y, w, h, source.plane_width, source.plane_height,
                         flags, source.alpha};
  const BlitterTable& table = TableFor(family);
  // The map must reach the rectangle's right edge: x 300 and w 20 need at least 20 map columns.
  // Otherwise, the whole rectangle is converted.
  const bool map_usable = change_map && map_columns * 16 >= source.x + w;
  if (map_usable && !(flags & kFullCopyFlag))
    ConvertChangedBlocks(*converter, args, change_map, map_columns, table);
  else
    ConvertRect(*converter, args, table);
}

}  // namespace dova
