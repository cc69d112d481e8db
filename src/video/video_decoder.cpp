/*
 * Splits one frame's video data into its planes and decodes each with DecodePlane, in the order
 * alpha, luma, V, U. Alpha and new-style luma are length-prefixed sections located with
 * ReadSection. Old-style luma and both chroma planes have no length word, so the next plane starts
 * where DecodePlane reports the previous one ended. The same stream storage and change map go to
 * every plane, and decoding stops at the first plane whose status is not kVideoOk.
 */
#include "video/video_decoder.h"

#include "video/plane_decoder.h"
#include "video/quant_tables.h"
#include "video/value_streams.h"
#include "video/video_status.h"

namespace dova {
namespace {

uint32_t ReadWord(const uint8_t* p) {
  // Little-endian 32-bit word.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A section of the video data that begins with its own length word (counted
// from the word's first byte): its body's offset and size, or false when the
// word or the section lies outside the data.
bool ReadSection(const uint8_t* data, size_t size, size_t at, size_t& body, size_t& body_size) {
  // Testing size < 4 first keeps size - 4 from wrapping.
  if (size < 4 || at > size - 4) return false;
  uint32_t length = ReadWord(data + at);
  // The length counts its own 4 bytes: at 0 with length 40 gives body 4, body_size 36 and the next
  // section at 40; a length below 4 or past the data fails.
  if (length < 4 || length > size - at) return false;
  body = at + 4;
  body_size = length - 4;
  return true;
}

}  // namespace

// plane_width serves as the luma stride, the same stride DecodeVideoFrame lays the streams out
// with.
size_t VideoStreamStorageBytes(uint32_t plane_width) { return AllStreamStorageBytes(plane_width); }

int DecodeVideoFrame(uint8_t* target, uint8_t* target_alpha, const uint8_t* previous,
                     const uint8_t* previous_alpha, uint8_t* change_map, uint32_t coded_width,
                     uint32_t coded_height, uint32_t plane_width, uint32_t plane_height,
                     const uint8_t* video_data, size_t video_size, bool /*key_frame*/,
                     VideoStreamStorage* stream_storage, uint32_t flags, uint32_t video_flags) {
  // Coded sizes round up to whole 8-pixel blocks: coded_width 100 gives 104, which must fit in
  // plane_width.
  uint32_t luma_width = (coded_width + 7) & ~7u;
  uint32_t luma_height = (coded_height + 7) & ~7u;
  if (plane_width % 16 != 0 || plane_height % 16 != 0 || luma_width > plane_width || luma_height > plane_height ||
      coded_width == 0 || coded_height == 0 || !target || !previous || !change_map || !stream_storage ||
      (!video_data && video_size != 0))
    return kVideoBadGeometry;

  const QuantTables& quant = GetQuantTables();
  PlaneStorage storage{reinterpret_cast<uint8_t*>(stream_storage), plane_width};
  ChangeMap map{change_map, plane_width / 16};
  PlaneGeometry luma{luma_width, luma_height, plane_width, plane_height};
  size_t p = 0;

  // The alpha section is stepped over even when it is not decoded, so luma is found after it.
  if (video_flags & kAlphaPlane) {
    size_t body, body_size;
    if (!ReadSection(video_data, video_size, p, body, body_size)) return kVideoBadSection;
    // Alpha decodes only when the caller asks for it and supplies both alpha buffers.
    if ((flags & kAlphaPlane) && target_alpha && previous_alpha) {
      PlaneResult alpha = DecodePlane(target_alpha, previous_alpha, luma, video_data + body, body_size, 1, map,
                                      storage, flags, quant);
      if (alpha.status != kVideoOk) return alpha.status;
    }
    p = body + body_size;
  }

  size_t chroma_start;
  // Old bitstreams have no luma length word; luma's end comes from the bytes DecodePlane used,
  // counted from p.
  if (flags & kOldBitstream) {
    PlaneResult y = DecodePlane(target, previous, luma, video_data + p, video_size - p, 1, map, storage, flags, quant);
    if (y.status != kVideoOk) return y.status;
    chroma_start = p + y.end;
  } else {
    size_t body, body_size;
    if (!ReadSection(video_data, video_size, p, body, body_size)) return kVideoBadSection;
    PlaneResult y = DecodePlane(target, previous, luma, video_data + body, body_size, 1, map, storage, flags, quant);
    if (y.status != kVideoOk) return y.status;
    chroma_start = body + body_size;
  }
  // Grayscale frames stop after luma, and this call leaves V and U untouched.
  if (flags & kGrayscaleFlag) return kVideoOk;

  uint32_t chroma_width = plane_width / 2, chroma_height = plane_height / 2;
  PlaneGeometry chroma{chroma_width, chroma_height, chroma_width, chroma_height};
  size_t luma_bytes = size_t{plane_width} * plane_height;
  size_t chroma_bytes = size_t{chroma_width} * chroma_height;
  // V follows the luma plane in the buffers, and U follows V.
  size_t plane_offsets[2] = {luma_bytes, luma_bytes + chroma_bytes};  // V, then U
  size_t at = chroma_start;
  for (size_t offset : plane_offsets) {
    // Keeps video_size - at from wrapping when the previous plane reports an end past the data.
    if (at > video_size) return kVideoDataOverrun;
    PlaneResult c = DecodePlane(target + offset, previous + offset, chroma, video_data + at, video_size - at, 2, map,
                                storage, flags, quant);
    if (c.status != kVideoOk) return c.status;
    // Each chroma plane starts where the previous one ended.
    at += c.end;
  }
  return kVideoOk;
}

}  // namespace dova
