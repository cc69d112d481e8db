// The bit reader, the code tables and the symbol coder headers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "enc/bit_writer.h"
#include "video/bit_reader.h"
#include "video/code_tables.h"
#include "video/symbol_coder.h"

namespace dova {
namespace {

// Bits given as a string in reading order ("1000 0 10"), spaces ignored.
std::vector<uint8_t> FromBitString(const std::string& bits) {
  BitWriter w;
  for (char c : bits)
    if (c == '0' || c == '1') w.PutBit(c == '1');
  return w.Bytes();
}

std::string CodeString(const CodeWord& code) {
  std::string s;
  for (int i = 0; i < code.length; ++i) s += (code.bits >> i) & 1 ? '1' : '0';
  return s;
}

TEST(BitReader, ReadsWordsLeastSignificantBitFirst) {
  const uint8_t data[8] = {0xB5, 0x01, 0x00, 0x80, 0x07, 0x00, 0x00, 0x00};
  BitReader r;
  ResetBitReader(r, data, sizeof data);
  EXPECT_EQ(NextWordPosition(r), 0u);
  EXPECT_EQ(ReadBits(r, 4), 0x5u);
  EXPECT_EQ(NextWordPosition(r), 4u);
  EXPECT_EQ(ReadBits(r, 5), 0x1Bu);  // 1011 from 0xB and bit 0 of 0x01
  EXPECT_EQ(ReadBits(r, 16), 0u);
  EXPECT_EQ(ReadBits(r, 6), 0u);  // bits 25 to 30; bit 31 stays
  EXPECT_EQ(BitPosition(r), 31u);
  // A 4-bit field with one bit left: low bit from the old word, the rest from the new one.
  EXPECT_EQ(ReadBits(r, 4), 0xFu);
  EXPECT_EQ(NextWordPosition(r), 8u);
  EXPECT_FALSE(Overrun(r));
}

TEST(BitReader, WordUsedUpMovesNextWordPosition) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BitReader r;
  ResetBitReader(r, data, sizeof data);
  ReadBits(r, 16);
  ReadBits(r, 16);
  EXPECT_EQ(BitPosition(r), 32u);
  EXPECT_EQ(NextWordPosition(r), 4u);
  ReadBit(r);
  EXPECT_EQ(NextWordPosition(r), 8u);
}

TEST(BitReader, ReadingPastTheEndGivesZerosAndSetsOverrun) {
  const uint8_t data[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  BitReader r;
  ResetBitReader(r, data, sizeof data);
  EXPECT_EQ(ReadBits(r, 16), 0xFFFFu);
  EXPECT_EQ(ReadBits(r, 16), 0xFFFFu);
  EXPECT_FALSE(Overrun(r));
  EXPECT_EQ(ReadBits(r, 16), 0xFFFFu);  // the partial word: its two real bytes
  EXPECT_TRUE(Overrun(r));
  EXPECT_EQ(ReadBits(r, 16), 0u);
  EXPECT_EQ(ReadBits(r, 16), 0u);
}

// Against a model that loads one 32-bit word whenever the bits held run
// short: random field widths and plane sizes, past the end of the data too.
TEST(BitReader, MatchesWordByWordReadingAtEveryPlaneSize) {
  std::mt19937 rng(19);
  for (size_t size = 0; size <= 21; ++size) {
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    size_t word_pos = 0;
    uint64_t held = 0;
    uint32_t held_bits = 0;
    bool overrun = false;
    BitReader r;
    ResetBitReader(r, data.data(), size);
    for (int field = 0; field < 80; ++field) {
      const uint32_t n = rng() % 3 == 0 ? 1 : rng() % 17;
      if (held_bits < n) {
        uint64_t word = 0;
        for (size_t k = 0; k < 4; ++k)
          if (word_pos + k < size) word |= uint64_t{data[word_pos + k]} << (8 * k);
        overrun = overrun || word_pos + 4 > size;
        held |= word << held_bits;
        held_bits += 32;
        word_pos += 4;
      }
      const uint32_t want = static_cast<uint32_t>(held & ((uint64_t{1} << n) - 1));
      held >>= n;
      held_bits -= n;
      const uint32_t got = n == 1 && field % 2 ? ReadBit(r) : ReadBits(r, n);
      ASSERT_EQ(got, want) << "size " << size << " field " << field;
      ASSERT_EQ(NextWordPosition(r), word_pos) << "size " << size << " field " << field;
      ASSERT_EQ(Overrun(r), overrun) << "size " << size << " field " << field;
    }
  }
}

TEST(CodeTables, CanonicalAndListedCodes) {
  const char* table2[16] = {"00",    "01",    "1000",  "1001",  "10100", "10101", "10110", "10111",
                            "11000", "11001", "11010", "11011", "11100", "11101", "11110", "11111"};
  const char* table13[16] = {"0",       "100",     "101",     "110",     "111000",  "111001",
                             "111010",  "111011",  "1111000", "1111001", "1111010", "1111011",
                             "1111100", "1111101", "1111110", "1111111"};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(CodeString(kCodeWords[2][i]), table2[i]) << "index " << i;
    EXPECT_EQ(CodeString(kCodeWords[13][i]), table13[i]) << "index " << i;
    EXPECT_EQ(CodeString(kCodeWords[1][i]), kTable1Codes[i]);
  }
  EXPECT_EQ(CodeString(kCodeWords[0][1]), "1000");
  EXPECT_EQ(CodeString(kCodeWords[0][8]), "0001");
  const int sizes[16] = {16, 32, 32, 32, 32, 32, 32, 64, 64, 64, 64, 64, 64, 128, 128, 128};
  for (int t = 0; t < 16; ++t) EXPECT_EQ(1 << kMaxCodeLength[t], sizes[t]);
}

TEST(CodeTables, EveryTableIsACompletePrefixCodeAndDecodesItsWords) {
  for (int t = 0; t < 16; ++t) {
    double kraft = 0;
    for (int i = 0; i < 16; ++i) kraft += 1.0 / (1 << kCodeWords[t][i].length);
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "table " << t;
    uint8_t reversed[16];
    for (int i = 0; i < 16; ++i) reversed[i] = static_cast<uint8_t>(15 - i);
    SymbolCoder coder = MakeSymbolCoder(t, reversed);
    BitWriter w;
    for (int i = 0; i < 16; ++i) w.PutBits(kCodeWords[t][i].bits, kCodeWords[t][i].length);
    w.PutBits(0x5A, 8);
    std::vector<uint8_t> bytes = w.Bytes();
    BitReader r;
    ResetBitReader(r, bytes.data(), bytes.size());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(DecodeSymbol(r, coder), 15u - i) << "table " << t;
    EXPECT_EQ(ReadBits(r, 8), 0x5Au);
    EXPECT_FALSE(Overrun(r));
  }
}

TEST(SymbolCoder, DecodeLoadsAWordOnlyWhenTheCodeNeedsIt) {
  // 31 bits used, then a 1-bit code of table 13 ("0") sits in the last bit of the word.
  std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0x7F};
  BitReader r;
  ResetBitReader(r, bytes.data(), bytes.size());
  ReadBits(r, 16);
  ReadBits(r, 15);
  uint8_t identity[16];
  for (int i = 0; i < 16; ++i) identity[i] = static_cast<uint8_t>(i);
  SymbolCoder coder = MakeSymbolCoder(13, identity);
  EXPECT_EQ(DecodeSymbol(r, coder), 0u);
  EXPECT_EQ(NextWordPosition(r), 4u);
  EXPECT_FALSE(Overrun(r));  // the look-ahead past the end loaded nothing
}

TEST(SymbolCoder, ListedHeaderWorkedExample) {
  const uint8_t data[4] = {0xBE, 0x15, 0x36, 0x8C};
  BitReader r;
  ResetBitReader(r, data, 4);
  SymbolCoder coder = ReadSymbolCoder(r);
  EXPECT_EQ(coder.table, 14);
  const uint8_t expected[16] = {5, 1, 6, 3, 12, 8, 0, 2, 4, 7, 9, 10, 11, 13, 14, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(coder.symbol_map[i], expected[i]);
  EXPECT_EQ(BitPosition(r), 32u);
  EXPECT_EQ(NextWordPosition(r), 4u);
}

TEST(SymbolCoder, MergeHeaderWorkedExample) {
  std::vector<uint8_t> bytes = FromBitString("1000 0 10 10000000 100 00 00 00 1");
  BitReader r;
  ResetBitReader(r, bytes.data(), bytes.size());
  SymbolCoder coder = ReadSymbolCoder(r);
  EXPECT_EQ(coder.table, 1);
  const uint8_t expected[16] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(coder.symbol_map[i], expected[i]);
  EXPECT_EQ(BitPosition(r), 24u);
  EXPECT_EQ(ReadBit(r), 1u);
}

TEST(SymbolCoder, HeaderForms) {
  struct Case {
    const char* bits;
    uint8_t table;
    uint8_t map[16];
    uint32_t length;
  };
  const Case cases[] = {
      // table 0: identity, 4 bits
      {"0000", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
      // form 1, n = 0: one listed value, then the rest ascending
      {"1100 1 000 1010", 3, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4 + 1 + 3 + 4},
      // form 1, n = 7: eight listed values
      {"0010 1 111 1111 0111 1011 0011 1101 0101 1001 0001", 4,
       {15, 14, 13, 12, 11, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7}, 4 + 1 + 3 + 32},
      // form 0, d = 0: exactly 2 + 8 bits after the form bit
      {"1010 0 00 01000000", 5, {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 15},
      // form 1 naming 3 twice: cut to sixteen entries
      {"1000 1 100 1100 1100", 1, {3, 3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 4 + 1 + 3 + 8},
      // form 0, d = 3, every merge bit 1: each merge takes the later run first
      {"0100 0 11 00000000 1 1 1 1 1 1 1 1 1111 1111 11111111", 2,
       {14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1}, 4 + 1 + 2 + 8 + 8 + 8 + 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = FromBitString(c.bits);
    BitReader r;
    ResetBitReader(r, bytes.data(), bytes.size());
    SymbolCoder coder = ReadSymbolCoder(r);
    EXPECT_EQ(coder.table, c.table) << c.bits;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(coder.symbol_map[i], c.map[i]) << c.bits << " entry " << i;
    EXPECT_EQ(BitPosition(r), c.length) << c.bits;
  }
}

}  // namespace
}  // namespace dova
