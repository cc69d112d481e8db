// The colour tables at their edge values, the format part and the chroma order.
#include <gtest/gtest.h>

#include "blit/colour_tables.h"

namespace dova {
namespace {

TEST(ColourTables, CommonTablesEdges) {
  const ColourTables& t = ColourTablesFor(3, false);
  EXPECT_EQ(t.luma_scale[16], 0);
  EXPECT_EQ(t.luma_scale[235], 254);
  EXPECT_EQ(t.luma_scale[255], 254);
  EXPECT_EQ(t.luma_scale_x4[235], 254 * 4);
  EXPECT_EQ(t.chroma[kBlueU][127], -2);  // truncation toward zero
  EXPECT_EQ(t.chroma[kBlueU][0], -258);
  EXPECT_EQ(t.chroma[kBlueU][255], 256);
  EXPECT_EQ(t.chroma[kRedV][0], -204);
  EXPECT_EQ(t.chroma[kRedV][255], 202);
  EXPECT_EQ(t.chroma[kGreenV][0], 104);
  EXPECT_EQ(t.chroma[kGreenV][255], -103);
  EXPECT_EQ(t.chroma[kGreenU][0], 50);
  EXPECT_EQ(t.chroma[kGreenU][255], -49);
  EXPECT_EQ(static_cast<uint32_t>(t.chroma[kBlueUPair][0]), 0xFEFEFEFEu);  // -258 in both halves
  // Every index the plain path can reach clamps correctly, the two below
  // the table's lowest run included.
  for (int i = -258; i <= 510; ++i)
    ASSERT_EQ(t.clamp.At()[i], i < 0 ? 0 : (i > 255 ? 255 : i)) << i;
  // Plain path: black at y = 16, 254 at y = 235.
  EXPECT_EQ(t.luma_clamp_entry[16][t.chroma[kBlueU][128]], 0);
  EXPECT_EQ(t.luma_clamp_entry[235][t.chroma[kRedV][128]], 254);
  EXPECT_EQ(t.luma_clamp_entry[0][t.chroma[kBlueU][0]], 0);
}

TEST(ColourTables, FormatPartFollowsTheCode) {
  const ColourTables& t = ColourTablesFor(10, false);  // 565
  const int k = t.luma_scale[235];
  const int32_t white = t.pack[2].At()[k] | t.pack[1].At()[k] | t.pack[0].At()[k];
  EXPECT_EQ(white, 0xFFFF);
  EXPECT_EQ(t.pack[1].At()[300], 0x07E0);  // beyond 255: the full channel mask
  EXPECT_EQ(t.pack[0].At()[-258], 0);
  EXPECT_EQ(static_cast<uint32_t>(t.pack_pair[2].At()[400]), 0xF800F800u);
  EXPECT_EQ(t.mmx_channel_unit, 0x0841);
  EXPECT_EQ(t.pack_shifts[1], 5u);
  EXPECT_EQ(t.pack_shifts[4], 2u);
  // Grey: 0 up to 16, 130 at 128, 255 from 235.
  EXPECT_EQ(t.gray24[16], 0u);
  EXPECT_EQ(t.gray24[128], 130u * 0x010101u);
  EXPECT_EQ(t.gray24[235], 0xFFFFFFu);
  EXPECT_EQ(t.gray16[235], 0xFFFFu);
  EXPECT_EQ(t.gray16_pair[235], 0xFFFFFFFFu);

  // Another code's set is its own; the first stays as it was.
  const ColourTables& t4444 = ColourTablesFor(7, false);
  EXPECT_EQ(t4444.alpha_nibble[0x80], 0x8000);
  EXPECT_EQ(t4444.alpha_nibble[0x7F], 0x7000);
  EXPECT_EQ(t4444.gray16[235], 0x0FFFu);
  EXPECT_EQ(t4444.mmx_channel_clamp, 0x7FF0);
  EXPECT_EQ(t.mmx_channel_unit, 0x0841);
  EXPECT_EQ(t.gray16[235], 0xFFFFu);
  EXPECT_EQ(&ColourTablesFor(10, false), &t);
}

TEST(ColourTables, ChromaSwapExchangesPartners) {
  const ColourTables& t = ColourTablesFor(10, false);
  const ColourTables& s = ColourTablesFor(10, true);
  const int blue = t.chroma[kBlueU][40], red = t.chroma[kRedV][40];
  const int gu = t.chroma[kGreenU][40], gv = t.chroma[kGreenV][40];
  const int red_pair = t.chroma[kRedVPair][40];
  EXPECT_EQ(s.chroma[kBlueU][40], red);
  EXPECT_EQ(s.chroma[kRedV][40], blue);
  EXPECT_EQ(s.chroma[kGreenU][40], gv);
  EXPECT_EQ(s.chroma[kGreenV][40], gu);
  EXPECT_EQ(s.chroma[kBlueUPair][40], red_pair);
  // The normal order is untouched by the swapped set.
  EXPECT_EQ(t.chroma[kBlueU][40], blue);
  EXPECT_EQ(t.chroma[kRedVPair][40], red_pair);
  EXPECT_EQ(s.pack[1].At()[300], t.pack[1].At()[300]);
}

}  // namespace
}  // namespace dova
