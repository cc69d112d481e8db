// Every vector tier of the row kernels against the plain kernels, byte for
// byte: seeded random and extreme samples, widths 1..70, odd offsets, guard
// bytes around the destination, every parameter form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/cpu.h"
#include "blit/colour_tables.h"
#include "blit/simd/kernels.h"

namespace dova {
namespace {

constexpr int kGuard = 48;
constexpr uint8_t kGuardByte = 0xA5;

struct Tier {
  const char* name;
  uint32_t cpu;
  void (*fill)(VectorKernels&);
};

std::vector<Tier> AvailableTiers() {
  std::vector<Tier> tiers;
  const uint32_t cpu = DetectedCpuFlags();
  if (cpu & kCpuSse2) tiers.push_back({"sse2", kCpuSse2, FillSse2Kernels});
  if (cpu & kCpuSsse3) tiers.push_back({"ssse3", kCpuSsse3, FillSsse3Kernels});
  if (cpu & kCpuAvx2) tiers.push_back({"avx2", kCpuAvx2, FillAvx2Kernels});
  return tiers;
}

// Parameter forms per kind: 16-bit layouts of codes 7..12 with their alpha
// forms, packed byte orders, the red/blue flip.
std::vector<KernelParams> ParamForms(KernelKind kind) {
  std::vector<KernelParams> forms;
  if (kind == kKernel16) {
    for (int code = 7; code <= 12; ++code) {
      const ColourTables& t = ColourTablesFor(code, false);
      for (int alpha = 0; alpha <= 2; ++alpha) {
        KernelParams p;
        for (int c = 0; c < 3; ++c) {
          p.shift[c] = static_cast<uint16_t>(t.layout[c].shift);
          p.drop[c] = static_cast<uint16_t>(8 - t.layout[c].bits);
        }
        p.unit16 = t.mmx_channel_unit;
        p.scale16 = t.mmx_luma_scale16;
        p.clamp16 = t.mmx_channel_clamp;
        p.alpha16 = alpha;
        p.flip_rb = (code + alpha) & 1;
        forms.push_back(p);
      }
    }
  } else {
    for (int f = 0; f < 2; ++f) {
      KernelParams p;
      p.flip_rb = f;
      p.uyvy = f;
      forms.push_back(p);
    }
  }
  return forms;
}

// Calls check(tier, its kernel table, kind, wide, grey, form index, params)
// for every tier and every kernel of its table; stops at the first check
// that returns false.
template <typename Check>
void ForEachKernel(const std::vector<Tier>& tiers, Check check) {
  for (const Tier& tier : tiers) {
    VectorKernels vec;
    FillPlainKernels(vec);
    tier.fill(vec);
    for (int kind = 0; kind < kKernelKinds; ++kind) {
      const std::vector<KernelParams> forms = ParamForms(static_cast<KernelKind>(kind));
      for (int wide = 0; wide < 2; ++wide)
        for (int grey = 0; grey < 2; ++grey)
          for (size_t form = 0; form < forms.size(); ++form)
            if (!check(tier, vec, kind, wide, grey, form, forms[form])) return;
    }
  }
}

void FillSamples(std::vector<uint8_t>& v, std::mt19937& rng, int pattern) {
  for (uint8_t& b : v) {
    switch (pattern) {
      case 0: b = static_cast<uint8_t>(rng()); break;
      case 1: b = 0; break;
      case 2: b = 255; break;
      default: b = (rng() & 1) ? 235 : 16; break;  // the studio-range corners
    }
  }
}

TEST(BlitKernels, VectorTiersEqualPlain) {
  const std::vector<Tier> tiers = AvailableTiers();
  if (tiers.empty()) GTEST_SKIP() << "no vector tier on this processor";
  const VectorKernels& plain = PlainKernels();
  const uint32_t seed = 20261212;
  std::mt19937 rng(seed);
  const char* kinds[] = {"32", "24", "16", "packed"};
  ForEachKernel(tiers, [&](const Tier& tier, const VectorKernels& vec, int kind, int wide, int grey, size_t form,
                           const KernelParams& p) {
    for (int width = 1; width <= 70; ++width) {
      const int offset = (width * 7 + static_cast<int>(form)) & 3;
      const int pattern = width % 9 == 0 ? 1 + (width / 9) % 3 : 0;
      const bool with_alpha = kind == kKernel32 ? (width & 1) : p.alpha16 != 0;
      const int rows = 1 + (width & 1);
      std::vector<uint8_t> y(2 * width + 16), u(width / 2 + 8), v(width / 2 + 8), a(2 * width + 16);
      FillSamples(y, rng, pattern);
      FillSamples(u, rng, pattern == 3 ? 0 : pattern);
      FillSamples(v, rng, pattern == 3 ? 0 : pattern);
      FillSamples(a, rng, 0);
      const size_t out = static_cast<size_t>(width) * 4 * 2;
      // The destination starts on a 32-byte boundary, 16 bytes past
      // one, or off both: the stores differ between these.
      const size_t area = 2 * out + 3 * kGuard + 16;
      const int dest_offset = offset + 16 * (width % 3 == 1);
      std::vector<uint8_t> want(area + 32, kGuardByte), got = want;
      auto aligned = [](std::vector<uint8_t>& dest) {
        return dest.data() + (-reinterpret_cast<uintptr_t>(dest.data()) & 31);
      };
      auto make_rows = [&](std::vector<uint8_t>& dest) {
        KernelRows r{};
        for (int k = 0; k < rows; ++k) {
          r.y[k] = y.data() + offset + k * (width + 8);
          r.a[k] = with_alpha ? a.data() + offset + k * (width + 8) : nullptr;
          r.d[k] = aligned(dest) + kGuard + dest_offset + k * (out + kGuard);
        }
        r.u = u.data() + offset;
        r.v = v.data() + offset;
        return r;
      };
      plain.row[kind][wide][grey](make_rows(want), width, p);
      vec.row[kind][wide][grey](make_rows(got), width, p);
      const bool equal = std::equal(aligned(want), aligned(want) + area, aligned(got));
      EXPECT_TRUE(equal) << "tier " << tier.name << " kind " << kinds[kind] << " wide " << wide << " grey " << grey
                         << " form " << form << " width " << width << " rows " << rows << " offset " << offset
                         << " destination offset " << dest_offset << " pattern " << pattern << " seed " << seed;
      if (!equal) return false;
    }
    return true;
  });
}

// The band kernels of every tier (and the plain ones) against the plain row
// kernel called run by run, row pair by row pair: several row pairs, runs of
// odd widths and single pixels, runs that share a step of the wider tiers,
// destinations off the 32-byte boundaries. Bytes between and around the runs
// must stay untouched.
TEST(BlitKernels, BandKernelsEqualRowByRow) {
  struct Run {
    int first, width;
  };
  struct Case {
    const char* what;
    int pairs;
    std::vector<Run> runs;
    int dest_offset;
    ptrdiff_t pitch_slack;  // destination bytes per row beyond the widest
  };
  const Case cases[] = {
      {"one block", 1, {{0, 16}}, 0, 64},
      {"a band of blocks and gaps", 8, {{0, 16}, {32, 32}, {96, 48}, {160, 16}}, 16, 64},
      {"odd widths", 3, {{0, 5}, {8, 33}, {48, 1}}, 3, 64},
      {"one run over many steps", 2, {{16, 118}}, 0, 64},
      {"runs two pixels apart", 4, {{0, 2}, {4, 2}, {8, 18}, {30, 34}}, 17, 64},
      {"rows 16 bytes off each other's 32-byte place", 3, {{0, 64}, {80, 48}}, 16, 80},
      {"rows at odd distances", 2, {{0, 96}, {112, 32}}, 1, 67},
      {"no runs", 2, {}, 0, 64},
  };
  constexpr int kStride = 192;  // luma bytes per row
  std::vector<Tier> tiers = AvailableTiers();
  tiers.insert(tiers.begin(), {"plain", 0, FillPlainKernels});
  const VectorKernels& plain = PlainKernels();
  const uint32_t seed = 20261213;
  std::mt19937 rng(seed);
  for (const Case& c : cases) {
    const ptrdiff_t pitch = kStride * 8 + c.pitch_slack;
    const int rows = 2 * c.pairs;
    std::vector<uint8_t> y(kStride * rows), a(kStride * rows), u(kStride / 2 * c.pairs), v(u.size());
    for (auto* plane : {&y, &a, &u, &v}) FillSamples(*plane, rng, 0);
    std::vector<int> first, width;
    for (const Run& r : c.runs) {
      first.push_back(r.first);
      width.push_back(r.width);
    }
    const KernelRuns runs{first.data(), width.data(), static_cast<int>(first.size())};
    const PairSteps steps{2 * kStride, kStride / 2, 2 * pitch};
    ForEachKernel(tiers, [&](const Tier& tier, const VectorKernels& vec, int kind, int wide, int grey, size_t form,
                             const KernelParams& p) {
      const bool with_alpha = kind == kKernel32 ? (form & 1) : p.alpha16 != 0;
      const int out = KernelOutBytes(kind, wide);
      const size_t area = pitch * rows + 2 * kGuard;
      std::vector<uint8_t> want(area + 32, kGuardByte), got = want;
      auto aligned = [](std::vector<uint8_t>& dest) {
        return dest.data() + (-reinterpret_cast<uintptr_t>(dest.data()) & 31);
      };
      auto origin = [&](std::vector<uint8_t>& dest) { return aligned(dest) + kGuard + c.dest_offset; };
      auto pair_rows = [&](std::vector<uint8_t>& dest, int i) {
        KernelRows r{};
        for (int k = 0; k < 2; ++k) {
          r.y[k] = y.data() + (2 * i + k) * kStride;
          r.a[k] = with_alpha ? a.data() + (2 * i + k) * kStride : nullptr;
          r.d[k] = origin(dest) + (2 * i + k) * pitch;
        }
        r.u = u.data() + i * (kStride / 2);
        r.v = v.data() + i * (kStride / 2);
        return r;
      };
      for (int i = 0; i < c.pairs; ++i)
        for (const Run& r : c.runs) plain.row[kind][wide][grey](pair_rows(want, i).Skip(r.first, out), r.width, p);
      vec.band[kind][wide][grey](pair_rows(got, 0), runs, c.pairs, steps, p);
      const bool equal = std::equal(aligned(want), aligned(want) + area, aligned(got));
      EXPECT_TRUE(equal) << c.what << ": tier " << tier.name << " kind " << kind << " wide " << wide << " grey " << grey
                         << " form " << form << " seed " << seed;
      return equal;
    });
  }
}

// The plain kernels themselves at the documented edge values.
TEST(BlitKernels, VectorFormulaEdges) {
  const VectorKernels& plain = PlainKernels();
  KernelParams p;
  auto px32 = [&](uint8_t yv, uint8_t uv, uint8_t vv, bool grey) {
    uint8_t y[2] = {yv, yv}, u[1] = {uv}, v[1] = {vv}, d[8];
    const KernelRows rows{{y, nullptr}, {nullptr, nullptr}, {d, nullptr}, u, v};
    plain.row[kKernel32][0][grey](rows, 2, p);
    uint32_t w;
    std::memcpy(&w, d, 4);
    return w;
  };
  EXPECT_EQ(px32(16, 128, 128, false), 0x000000u);
  EXPECT_EQ(px32(235, 128, 128, false), 0xFEFEFEu);
  EXPECT_EQ(px32(255, 128, 128, false), 0xFFFFFFu);  // no upper clamp on luma
  EXPECT_EQ(px32(235, 128, 128, true), 0xFEFEFEu);   // vector grey stops at 254
  EXPECT_EQ(px32(16, 0, 128, false), 0x003200u);     // blue -258 clamps, green +50
}

}  // namespace
}  // namespace dova
