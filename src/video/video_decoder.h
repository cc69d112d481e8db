// The video frame decoder: one frame's video data (optional alpha section,
// luma, then the V and U planes) into the back frame buffer, with the front
// buffer as the previous picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/flags.h"

namespace dova {

// Storage of the nine value streams, inside memory the movie owns: an opaque
// area of VideoStreamStorageBytes(plane_width) bytes, 4-byte aligned, sized
// for the movie's luma stride and reused by every plane of every frame.
struct VideoStreamStorage;

size_t VideoStreamStorageBytes(uint32_t plane_width);

// Decodes one frame. target and previous are Y+V+U buffers: the Y plane
// (stride plane_width, plane_height rows), then V, then U (stride
// plane_width / 2, plane_height / 2 rows each). The alpha planes (plane_width
// x plane_height) may be null when the movie has none; previous may equal
// target (a movie of key frames only). change_map has plane_width / 16 bytes
// per row and plane_height / 16 rows; blocks that change set their byte to 1.
// key_frame is informational: every frame decodes the same way. flags may
// hold kAlphaPlane (decode the alpha section), kGrayscaleFlag (V and U are
// not decoded) and kOldBitstream (no luma length word, sign-magnitude
// colours); video_flags is the header's (kAlphaPlane: sections start with
// the alpha plane).
//
// Returns 0 when the frame decoded cleanly, otherwise a VideoStatus: the
// decoding stopped at the damaged plane and what was decoded before stays.
// Never reads outside video_data[0, video_size) or writes outside the
// buffers, whatever the data.
int DecodeVideoFrame(uint8_t* target, uint8_t* target_alpha, const uint8_t* previous,
                     const uint8_t* previous_alpha, uint8_t* change_map, uint32_t coded_width,
                     uint32_t coded_height, uint32_t plane_width, uint32_t plane_height,
                     const uint8_t* video_data, size_t video_size, bool key_frame,
                     VideoStreamStorage* stream_storage, uint32_t flags, uint32_t video_flags);

}  // namespace dova
