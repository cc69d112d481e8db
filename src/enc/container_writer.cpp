/*
 * Keeps a whole movie in memory until it is written. AddFrame appends each frame to one byte
 * buffer: every track's packet, then the video bytes. It also records the frame's size and key
 * flag, the largest frame, and the largest decoded size per track. Finish builds the header, the
 * per-track words, an index of absolute frame offsets and the frames from that state, and is
 * const, so it can run again after more frames. WriteFile writes Finish's bytes through a
 * temporary file.
 */
#include "enc/container_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/container_layout.h"

namespace dova {

// track_max_decoded_ starts with one zero per track and only grows in AddFrame.
ContainerWriter::ContainerWriter(char revision, uint32_t width, uint32_t height, uint32_t rate_numerator,
                                 uint32_t rate_denominator, uint32_t video_flags,
                                 std::vector<TrackDescription> tracks)
    : revision_(revision),
      width_(width),
      height_(height),
      rate_numerator_(rate_numerator),
      rate_denominator_(rate_denominator),
      video_flags_(video_flags),
      tracks_(std::move(tracks)),
      track_max_decoded_(tracks_.size(), 0) {}

void ContainerWriter::AddFrame(const std::vector<AudioPacket>& packets, const uint8_t* video, size_t video_size,
                               bool key_frame) {
  // The frame's size is measured from this point, so it covers every packet word and the video.
  size_t start = frames_.size();
  for (size_t t = 0; t < tracks_.size(); ++t) {
    // Entries of packets beyond the track count are ignored. A missing or absent entry still takes
    // one zero word, so every frame holds exactly one packet slot per track.
    const AudioPacket* p = t < packets.size() ? &packets[t] : nullptr;
    if (!p || !p->present) {
      PutWord(frames_, 0);
      continue;
    }
    // The length counts the decoded-size word plus the bitstream. A 100-byte bitstream writes 104,
    // then decoded_bytes, then the 100 bytes: 108 bytes in all.
    PutWord(frames_, static_cast<uint32_t>(4 + p->bitstream.size()));
    PutWord(frames_, p->decoded_bytes);
    frames_.insert(frames_.end(), p->bitstream.begin(), p->bitstream.end());
    if (p->decoded_bytes > track_max_decoded_[t]) track_max_decoded_[t] = p->decoded_bytes;
  }
  if (video_size) frames_.insert(frames_.end(), video, video + video_size);
  uint32_t size = static_cast<uint32_t>(frames_.size() - start);
  frame_sizes_.push_back(size);
  key_frames_.push_back(key_frame);
  if (size > largest_frame_) largest_frame_ = size;
}

std::vector<uint8_t> ContainerWriter::Finish() const {
  std::vector<uint8_t> out;
  uint32_t count = frame_count();
  uint32_t track_count = static_cast<uint32_t>(tracks_.size());
  // Frame data starts after the index, which has count + 1 words: one per frame and a final end
  // offset. Three frames give 16 index bytes.
  uint32_t first = FrameIndexOffset(track_count) + 4 * (count + 1);
  uint32_t end = first + static_cast<uint32_t>(frames_.size());
  out.reserve(end);
  AppendHeader(out, MovieHeader{MovieSignature(revision_), end - 8, count, largest_frame_, count, width_, height_,
                                rate_numerator_, rate_denominator_, video_flags_, track_count});
  for (uint32_t v : track_max_decoded_) PutWord(out, v);
  for (const TrackDescription& t : tracks_) PutWord(out, t.format);
  for (const TrackDescription& t : tracks_) PutWord(out, t.id);
  uint32_t offset = first;
  for (uint32_t i = 0; i < count; ++i) {
    // The key flag shares the word with the offset, ORed in as kKeyFrameBit.
    PutWord(out, offset | (key_frames_[i] ? kKeyFrameBit : 0u));
    offset += frame_sizes_[i];
  }
  // The final word is the end of the last frame. Any frame's size is the next offset minus its
  // own, once the key bit is masked.
  PutWord(out, offset);
  out.insert(out.end(), frames_.begin(), frames_.end());
  return out;
}

bool ContainerWriter::WriteFile(const std::string& path, std::string* error) const {
  std::vector<uint8_t> bytes = Finish();
  // mkstemp replaces the trailing XXXXXX in place. The file sits beside path, so the rename stays
  // within one directory.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  bool ok = fd >= 0;
  if (ok) {
    // mkstemp makes the file private; give it the mode a new file would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    for (size_t at = 0; ok && at < bytes.size();) {
      ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
      // An interrupted write is retried without counting as a failure.
      if (wrote < 0 && errno == EINTR) continue;
      ok = wrote > 0;
      if (ok) at += static_cast<size_t>(wrote);
      else if (wrote == 0) errno = ENOSPC;
    }
    // A failing close fails the write too, since it can report an error from earlier writes.
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  }
  if (!ok) {
    // The reason is whatever errno the last failing call left. A write that returned zero reports
    // ENOSPC.
    if (error) *error = std::strerror(errno);
    // The temporary file is removed on any failure after it was created, including a failed
    // rename.
    if (fd >= 0) unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace dova
