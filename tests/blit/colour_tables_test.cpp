// The colour tables at their edge values, the format part and the chroma order.
#include <gtest/gtest.h>

#include "blit/colour_tables.h"

namespace dova {
namespace {

TEST(ColourTables, CommonTablesEdges) {
  BuildColourTables(-1);
  SelectChromaOrder(false);
  const ColourTables& t = Tables();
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
  BuildColourTables(10);  // 565
  const ColourTables& t = Tables();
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

  BuildColourTables(-1);  // leaves the format part alone
  EXPECT_EQ(t.cached_format, 10);
  EXPECT_EQ(t.mmx_channel_unit, 0x0841);

  BuildColourTables(7);  // 4444
  EXPECT_EQ(t.alpha_nibble[0x80], 0x8000);
  EXPECT_EQ(t.alpha_nibble[0x7F], 0x7000);
  EXPECT_EQ(t.gray16[235], 0x0FFFu);
  EXPECT_EQ(t.mmx_channel_clamp, 0x7FF0);
}

TEST(ColourTables, ChromaSwapExchangesPartnersAndRestores) {
  BuildColourTables(-1);
  SelectChromaOrder(false);
  const ColourTables& t = Tables();
  const int blue = t.chroma[kBlueU][40], red = t.chroma[kRedV][40];
  const int gu = t.chroma[kGreenU][40], gv = t.chroma[kGreenV][40];
  const int red_pair = t.chroma[kRedVPair][40];
  SelectChromaOrder(true);
  EXPECT_EQ(t.chroma[kBlueU][40], red);
  EXPECT_EQ(t.chroma[kRedV][40], blue);
  EXPECT_EQ(t.chroma[kGreenU][40], gv);
  EXPECT_EQ(t.chroma[kGreenV][40], gu);
  EXPECT_EQ(t.chroma[kBlueUPair][40], red_pair);
  SelectChromaOrder(false);
  EXPECT_EQ(t.chroma[kBlueU][40], blue);
  EXPECT_EQ(t.chroma[kRedVPair][40], red_pair);
}

}  // namespace
}  // namespace dova
