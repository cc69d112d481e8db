// dovatool audio: a track's decoded PCM as a 16-bit WAV file.
#include <sndfile.h>

#include <cstdio>
#include <vector>

#include "audio/audio_packet.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "dovatool/commands.h"
#include "dovatool/tool_common.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool audio MOVIE OUT.wav [--track ID] [--no-simd]\n"
    "Writes the PCM a track decodes to (the first track with identifier ID, default 0)\n"
    "as a 16-bit WAV file; an 8-bit track is written as its 16-bit decoded samples.\n";

}  // namespace

int RunAudio(int argc, char** argv) {
  Arguments args;
  // --track takes a value, and --help is a switch.
  if (!ParseArguments(argc, argv, {"--track"}, {"--help"}, &args)) return 2;
  if (args.Has("--help")) return std::fputs(kUsage, stdout), 0;
  if (args.positional.size() != 2) return std::fputs(kUsage, stderr), 2;
  uint32_t id = 0;
  if (!args.GetNumber("--track", &id)) return 2;
  Movie* m = OpenForTool(args.positional[0], 0);
  if (!m) return 1;
  // Picks the first track whose identifier matches. track stays −1 when none does.
  int32_t track = -1;
  for (uint32_t t = 0; t < m->audio_track_count && track < 0; ++t)
    if (m->track_id[t] == id) track = static_cast<int32_t>(t);
  if (track < 0) {
    std::fprintf(stderr, "dovatool: the movie has no track with identifier %u\n", id);
    CloseMovie(m);
    return 1;
  }
  uint32_t format = m->track_format[track];
  // The low 16 bits of the format hold the sample rate, which also becomes the WAV rate below.
  if ((format & 0xFFFF) == 0) {
    std::fprintf(stderr, "dovatool: track %u has a sample rate of 0 Hz; it cannot be written\n", id);
    CloseMovie(m);
    return 1;
  }
  // Packets are copied out: the frame buffer is reused by the next frame.
  std::vector<std::vector<uint8_t>> packets;
  uint32_t refused = 0;  // frames whose packet of the track lies past the frame's end
  bool read_error = false;
  // Frames are numbered from 1. AdvanceFrame runs only between frames, never after the last one.
  for (uint32_t n = 1; n <= m->frame_count; ++n) {
    if (m->read_error || m->reader.read_error) {
      std::fprintf(stderr, "dovatool: frame %u: read error\n", n);
      read_error = true;
      break;
    }
    bool found = false;
    // Copies each packet belonging to the chosen track. A frame with none is counted in refused.
    ForEachPacket(m, [&](uint32_t t, const uint8_t* data, uint32_t length) {
      if (static_cast<int32_t>(t) != track) return;
      packets.emplace_back(data, data + length);
      found = true;
    });
    if (!found) {
      std::fprintf(stderr, "dovatool: frame %u: the packets run past the frame\n", n);
      ++refused;
    }
    if (n < m->frame_count) AdvanceFrame(m);
  }
  CloseMovie(m);
  std::vector<AudioPacketView> views;
  // The views point into packets, which must stay alive and unchanged until decoding ends.
  for (const auto& p : packets) views.push_back({p.data(), static_cast<uint32_t>(p.size())});
  std::vector<int16_t> pcm;
  uint32_t damaged = 0;
  if (!DecodeTrackToPcm(format, views, &pcm, &damaged)) {
    std::fprintf(stderr, "dovatool: track %u has no playable audio coding (format 0x%08x)\n", id, format);
    return 1;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(format & 0xFFFF);
  // The kTrackStereo bit selects two channels, and the samples in pcm are interleaved.
  info.channels = (format & kTrackStereo) ? 2 : 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(args.positional[1].c_str(), SFM_WRITE, &info);
  if (!out) {
    std::fprintf(stderr, "dovatool: cannot write %s: %s\n", args.positional[1].c_str(), sf_strerror(nullptr));
    return 1;
  }
  // sf_write_short counts samples, not frames, so the whole buffer is compared with the number
  // written.
  sf_count_t written = sf_write_short(out, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  sf_close(out);
  if (written != static_cast<sf_count_t>(pcm.size())) {
    std::fprintf(stderr, "dovatool: cannot write %s\n", args.positional[1].c_str());
    // Deletes the partial file so no truncated WAV is left behind.
    std::remove(args.positional[1].c_str());
    return 1;
  }
  // The WAV is still written, but the exit status is 1. The count adds decode damage and refused
  // frames.
  if (damaged || refused || read_error) {
    std::fprintf(stderr, "dovatool: %u damaged packet(s)%s\n", damaged + refused, read_error ? ", read error" : "");
    return 1;
  }
  return 0;
}

}  // namespace dova::tool
