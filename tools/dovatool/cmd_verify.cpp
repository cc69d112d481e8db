// dovatool verify: decode everything, report damage, print MD5s of the output.
#include <cstdio>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/audio_packet.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "dovatool/commands.h"
#include "dovatool/md5.h"
#include "dovatool/tool_common.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool verify MOVIE [--no-simd]\n"
    "Decodes every frame and every audio packet, prints a line for each damaged one and\n"
    "then MD5s of the decoded planes and of each track's PCM. Exit code 1 when anything\n"
    "was damaged. --no-simd decodes with the plain routines only (same MD5s expected).\n";

// One entry per audio track. A track whose format fails the check below keeps a null decoder and
// is neither decoded nor hashed.
struct TrackCheck {
  AudioDecoder* decoder = nullptr;
  Md5 md5;
};

// Callback for DecodeAudioPacket whose context is the track's Md5, so PCM is hashed in the order
// it is decoded.
void HashPcm(void* context, const uint8_t* pcm, uint32_t bytes) { static_cast<Md5*>(context)->Update(pcm, bytes); }

// Hashes only the first width bytes of each row, so the stride padding never changes the digest.
void HashPlane(Md5& md5, const uint8_t* plane, uint32_t stride, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) md5.Update(plane + static_cast<size_t>(y) * stride, width);
}

}  // namespace

int RunVerify(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, {}, {"--help"}, &args)) return 2;
  if (args.Has("--help")) return std::fputs(kUsage, stdout), 0;
  if (args.positional.size() != 1) return std::fputs(kUsage, stderr), 2;
  Movie* m = OpenForTool(args.positional[0], kAlphaPlane);
  if (!m) return 1;
  std::vector<TrackCheck> tracks(m->audio_track_count);
  for (uint32_t t = 0; t < m->audio_track_count; ++t) {
    uint32_t f = m->track_format[t];
    // A decoder is made only when a bit of 0x90000000 is set in the track's format word. The
    // sample rate, the channel count (2 with kTrackStereo) and the last argument (0 with
    // kTrackDft, else 1) come from that same word.
    if (f & 0x90000000u)
      tracks[t].decoder = CreateAudioDecoder(f & kTrackRateMask, (f & kTrackStereo) ? 2 : 1, (f & kTrackDft) ? 0 : 1);
  }
  Md5 video;
  uint32_t damage = 0;
  // Chroma planes are half the coded size rounded up: 225 x 101 gives 113 x 51.
  uint32_t w = m->coded_width, h = m->coded_height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (uint32_t n = 1; n <= m->frame_count; ++n) {
    // Frame n's audio packets are decoded before its video, and each failed packet counts one
    // damage. Packets that run past the frame make intact false, which reports the video as
    // damaged below.
    bool intact = ForEachPacket(m, [&](uint32_t t, const uint8_t* data, uint32_t length) {
      if (!tracks[t].decoder || length == 0) return;
      if (!DecodeAudioPacket(tracks[t].decoder, data, length, HashPcm, &tracks[t].md5)) {
        std::printf("frame %u: track %u: damaged audio packet\n", n, t);
        ++damage;
      }
    });
    // Video damage shows as a rise in damaged_frames during DecodeFrame. A nonzero return is a
    // read error and ends the walk over the frames.
    uint32_t damaged_before = m->damaged_frames;
    if (DecodeFrame(m)) {
      std::printf("frame %u: read error\n", n);
      ++damage;
      break;
    }
    if (!intact || m->damaged_frames != damaged_before) {
      std::printf("frame %u: damaged video\n", n);
      ++damage;
    }
    // The frame buffer holds the full-size plane followed by two chroma planes. kChromaSwapFlag
    // decides which stored plane is hashed first. Chroma is skipped for grayscale, and alpha is
    // hashed only when the frame has an alpha buffer.
    const uint8_t* planes = m->frame_buffers[m->buffer_index];
    const uint8_t* second = planes + static_cast<size_t>(m->plane_width) * m->plane_height;
    const uint8_t* third = second + static_cast<size_t>(m->chroma_width) * m->chroma_height;
    bool swapped = (m->flags & kChromaSwapFlag) != 0;
    HashPlane(video, planes, m->plane_width, w, h);
    if (!(m->flags & kGrayscaleFlag)) {
      HashPlane(video, swapped ? second : third, m->chroma_width, cw, ch);
      HashPlane(video, swapped ? third : second, m->chroma_width, cw, ch);
    }
    if (m->alpha_buffers[m->buffer_index]) HashPlane(video, m->alpha_buffers[m->buffer_index], m->plane_width, w, h);
    // Steps only between frames, so the walk never advances past the last one.
    if (n < m->frame_count) AdvanceFrame(m);
  }
  std::printf("video: %s\n", video.HexDigest().c_str());
  for (uint32_t t = 0; t < m->audio_track_count; ++t) {
    if (!tracks[t].decoder) continue;
    std::printf("track.%u: %s\n", t, tracks[t].md5.HexDigest().c_str());
    DestroyAudioDecoder(tracks[t].decoder);
  }
  CloseMovie(m);
  return damage ? 1 : 0;
}

}  // namespace dova::tool
