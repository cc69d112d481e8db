// Fuzzes the video frame decoder. The first three bytes choose the coded
// size (1 to 64 each way), the flags and plain or vector routines; the rest is the video data, copied
// into a buffer of exactly its size so over-reads are caught. Each input is
// decoded twice, the second time with the first picture as the reference.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/cpu.h"
#include "video/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dova;
  if (size < 3) return 0;
  uint32_t width = 1 + data[0] % 64;
  uint32_t height = 1 + data[1] % 64;
  uint8_t choice = data[2];
  uint32_t flags = (choice & 1 ? kOldBitstream : 0) | (choice & 2 ? kGrayscaleFlag : 0) |
                   (choice & 4 ? kAlphaPlane : 0);
  uint32_t video_flags = choice & 8 ? kAlphaPlane : 0;
  bool key_frame = (choice & 16) != 0;
  bool one_buffer = (choice & 32) != 0;
  SetCpuMask(choice & 64 ? 0 : ~0u);

  size_t video_size = size - 3;
  std::vector<uint8_t> video(data + 3, data + size);
  uint8_t* exact = new uint8_t[video_size ? video_size : 1];
  if (video_size) std::memcpy(exact, video.data(), video_size);

  uint32_t plane_width = 2 * ((((width + 1) / 2) + 7) & ~7u);
  uint32_t plane_height = 2 * ((((height + 1) / 2) + 7) & ~7u);
  size_t frame_bytes = size_t{plane_width} * plane_height * 3 / 2;
  size_t alpha_bytes = size_t{plane_width} * plane_height;
  std::vector<uint8_t> frames[2] = {std::vector<uint8_t>(frame_bytes, 0x80), std::vector<uint8_t>(frame_bytes, 0x40)};
  std::vector<uint8_t> alpha[2] = {std::vector<uint8_t>(alpha_bytes, 1), std::vector<uint8_t>(alpha_bytes, 2)};
  std::vector<uint8_t> map(plane_width / 16 * (plane_height / 16) + 16);
  std::vector<uint8_t> storage(VideoStreamStorageBytes(plane_width));
  auto* streams = reinterpret_cast<VideoStreamStorage*>(storage.data());

  for (int pass = 0; pass < 2; ++pass) {
    int back = one_buffer ? 0 : pass ^ 1;
    int front = one_buffer ? 0 : pass;
    DecodeVideoFrame(frames[back].data(), alpha[back].data(), frames[front].data(), alpha[front].data(), map.data(),
                     width, height, plane_width, plane_height, exact, video_size, key_frame, streams, flags,
                     video_flags);
  }
  delete[] exact;
  return 0;
}
