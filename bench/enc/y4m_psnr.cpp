// PSNR of the Y, U and V planes between two Y4M files of the same size
// (as many frames as both hold). Prints "psnr_y psnr_u psnr_v frames".
#include <cmath>
#include <cstdio>

#include "enc/y4m_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: y4m_psnr A.y4m B.y4m\n");
    return 1;
  }
  dova::Y4mReader a, b;
  if (!a.Open(argv[1]) || !b.Open(argv[2]) || a.width() != b.width() || a.height() != b.height()) {
    std::fprintf(stderr, "y4m_psnr: cannot compare these files\n");
    return 1;
  }
  dova::Picture pa, pb;
  double sse[3] = {};
  double samples[3] = {};
  int frames = 0;
  while (a.ReadFrame(pa) && b.ReadFrame(pb)) {
    const std::vector<uint8_t>* planes_a[3] = {&pa.y, &pa.u, &pa.v};
    const std::vector<uint8_t>* planes_b[3] = {&pb.y, &pb.u, &pb.v};
    for (int p = 0; p < 3; ++p) {
      for (size_t i = 0; i < planes_a[p]->size(); ++i) {
        double d = double((*planes_a[p])[i]) - (*planes_b[p])[i];
        sse[p] += d * d;
      }
      samples[p] += static_cast<double>(planes_a[p]->size());
    }
    ++frames;
  }
  for (int p = 0; p < 3; ++p) {
    double mse = samples[p] > 0 ? sse[p] / samples[p] : 0;
    std::printf("%.2f ", mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
  }
  std::printf("%d\n", frames);
  return 0;
}
