// Pixel conversion: the one entry the movie core calls to turn the newest
// decoded picture (planar YUV 4:2:0, optional alpha) into a caller's surface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/flags.h"

namespace dova {

// The picture: the Y plane (plane_width bytes per row, plane_height rows),
// then the V (red-difference) plane, then the U plane, each plane_width / 2
// bytes per row and plane_height / 2 rows. alpha is null or a plane like Y.
// (x, y, width, height) is the source rectangle in coded pixels; it is
// clipped to the planes.
struct ConvertSource {
  const uint8_t* planes = nullptr;
  const uint8_t* alpha = nullptr;
  int plane_width = 0;
  int plane_height = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The surface: pixels is the address of its top row (for a bottom-up
// surface, with a negative pitch, the caller has already moved it to the
// last row in memory). (x, y) is where the rectangle goes, in destination
// pixels before the scaling mode's doubling. height is the surface's row
// count (YV12 finds its chroma planes with it).
struct ConvertDest {
  uint8_t* pixels = nullptr;
  ptrdiff_t pitch = 0;
  int height = 0;
  int x = 0, y = 0;
};

// What one caller's conversions keep from call to call: the timing words
// that settle on the faster strategy per routine family, the line buffer of
// vertical doubling and any pinned choice. A movie owns one; conversions
// through different converters can run at once on different threads.
struct Converter;
// Null when memory is short.
Converter* CreateConverter();
void DestroyConverter(Converter* converter);

// Converts the rectangle. With a change map (one byte per 16 x 16 luma block,
// map_columns bytes per row; non-zero = changed) and kFullCopyFlag clear, only
// the changed blocks and the strips the blocks do not cover are converted.
// Codes 5 to 8 take their alpha forms only when source.alpha is given.
// Allocates nothing once the converter's line buffer has grown to the
// widest row used.
void ConvertPicture(Converter* converter, const ConvertSource& source, const ConvertDest& dest,
                    const uint8_t* change_map, int map_columns, uint32_t flags);

// The converter times two strategies on the running machine and keeps the
// faster: the lead-in of each row (align the destination or the source
// column) and the vertical doubling (convert twice or convert once and copy).
// The lead-in decides which pixels the vector group routines convert, so
// tests pin both choices for reproducible output.
enum class LeadInChoice { kMeasure, kAlignDestination, kAlignSource };
enum class DoublingChoice { kMeasure, kConvertTwice, kConvertAndCopy };
void PinConversionTuning(Converter* converter, LeadInChoice lead_in, DoublingChoice doubling);

}  // namespace dova
