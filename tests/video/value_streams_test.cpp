// Value streams: sizes, batch headers and every batch body.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "enc/bit_writer.h"
#include "video/code_tables.h"
#include "video/value_streams.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

struct Refilled {
  PlaneStreams ps;
  std::vector<uint8_t> storage;
  std::vector<uint8_t> bits;
  BitReader r;
  std::vector<int32_t> Values(int stream) {
    std::vector<int32_t> out;
    for (ValueStream& s = ps.streams[stream]; s.read_pos < s.end_pos;)
      out.push_back(stream >= kIntraDc && stream <= kInterDc ? TakeDc(ps, stream)
                    : stream == kMotionX || stream == kMotionY ? TakeMotion(ps, stream)
                                                               : static_cast<int32_t>(TakeByte(ps, stream)));
    return out;
  }
};

// A plane opening with 23 table-0 coder headers and one refill in which body
// writes each stream's batch (header included); a sentinel byte 0xA5 follows.
void Refill(Refilled& f, uint32_t width, bool signed_colours, const std::function<void(BitWriter&, int)>& body) {
  BitWriter w;
  w.PutBits(0, 23 * 4);
  for (int s = 0; s < kStreamCount; ++s) body(w, s);
  w.PutBits(0xA5, 8);
  f.bits = w.Bytes();
  f.storage.assign(VideoStreamStorageBytes(width), 0);
  ResetBitReader(f.r, f.bits.data(), f.bits.size());
  StartPlaneStreams(f.ps, f.r, f.storage.data(), width, width, signed_colours);
  RefillStreams(f.ps, f.r);
}

uint32_t Header(int stream, uint32_t width) { return StreamLengthBits(StreamCapacity(stream, width)); }

void Table0Symbols(BitWriter& w, std::initializer_list<uint32_t> symbols) {
  for (uint32_t s : symbols) w.PutBits(s, 4);
}

TEST(ValueStreams, CapacitiesAndHeaderWidths) {
  const uint32_t cap640[9] = {592, 552, 5632, 1152, 592, 592, 592, 592, 4352};
  const uint32_t bits640[9] = {10, 10, 13, 11, 10, 10, 10, 10, 13};
  const uint32_t cap320[9] = {552, 532, 3072, 832, 552, 552, 552, 552, 2432};
  const uint32_t bits320[9] = {10, 10, 12, 10, 10, 10, 10, 10, 12};
  for (int s = 0; s < kStreamCount; ++s) {
    EXPECT_EQ(StreamCapacity(s, 640), cap640[s]);
    EXPECT_EQ(StreamLengthBits(cap640[s]), bits640[s]);
    EXPECT_EQ(StreamCapacity(s, 320), cap320[s]);
    EXPECT_EQ(StreamLengthBits(cap320[s]), bits320[s]);
    // The storage laid out for a stride holds every stream at its capacity.
    EXPECT_GE(StreamStorageBytes(s, 640), cap640[s] * (s == kIntraDc || s == kInterDc ? 2u : 1u));
  }
  EXPECT_EQ(StreamLengthBits(StreamCapacity(kColours, 8192)), 15u);
  EXPECT_EQ(VideoStreamStorageBytes(640), 592u + 552 + 5632 + 1152 + 592 + 592 + 1184 + 1184 + 4352);
}

TEST(ValueStreams, TypeBatchesWithRepeats) {
  Refilled f;
  Refill(f, 64, false, [](BitWriter& w, int s) {
    if (s == kBlockTypes) {
      w.PutBits(9, Header(s, 64));
      w.PutBit(0);
      Table0Symbols(w, {5, 13});  // 5, then eight more 5s
    } else if (s == kScaledTypes) {
      w.PutBits(6, Header(s, 64));
      w.PutBit(0);
      Table0Symbols(w, {12, 3, 9});  // a leading repeat repeats 0
    } else {
      w.PutBits(0, Header(s, 64));
    }
  });
  EXPECT_EQ(f.ps.status, kVideoOk);
  EXPECT_EQ(f.Values(kBlockTypes), std::vector<int32_t>(9, 5));
  EXPECT_EQ(f.Values(kScaledTypes), (std::vector<int32_t>{0, 0, 0, 0, 3, 9}));
  EXPECT_TRUE(f.ps.streams[kColours].exhausted);
  EXPECT_EQ(ReadBits(f.r, 8), 0xA5u);
}

TEST(ValueStreams, FillsMotionAndRunLengths) {
  Refilled f;
  Refill(f, 64, false, [](BitWriter& w, int s) {
    switch (s) {
      case kBlockTypes:
        w.PutBits(3, Header(s, 64));
        w.PutBit(1);
        w.PutBits(14, 4);
        break;
      case kMotionX:  // fill with m = 0: no sign bit
        w.PutBits(4, Header(s, 64));
        w.PutBit(1);
        w.PutBits(0, 4);
        break;
      case kMotionY:  // symbols with signs only for non-zero values
        w.PutBits(3, Header(s, 64));
        w.PutBit(0);
        w.PutBits(15, 4);
        w.PutBit(1);
        w.PutBits(0, 4);
        w.PutBits(7, 4);
        w.PutBit(0);
        break;
      case kRunLengths:
        w.PutBits(2, Header(s, 64));
        w.PutBit(0);
        Table0Symbols(w, {15, 0});
        break;
      default:
        w.PutBits(0, Header(s, 64));
    }
  });
  EXPECT_EQ(f.Values(kBlockTypes), (std::vector<int32_t>{14, 14, 14}));
  EXPECT_EQ(f.Values(kMotionX), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(f.Values(kMotionY), (std::vector<int32_t>{-15, 0, 7}));
  EXPECT_EQ(f.Values(kRunLengths), (std::vector<int32_t>{15, 0}));
  EXPECT_EQ(ReadBits(f.r, 8), 0xA5u);
}

TEST(ValueStreams, CodedBatchesOfEveryTableWithAListedMap) {
  // Motion, run length and pattern batches of all sixteen symbols through
  // each table's longest and shortest codes, with the map 15..8, 0..7 and
  // motion signs alternating: the code, its map and the sign bit after it
  // must all be taken from the right bits.
  uint8_t map[16];
  for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(i < 8 ? 15 - i : i - 8);
  uint32_t index_of[16];
  for (uint32_t i = 0; i < 16; ++i) index_of[map[i]] = i;
  for (int t = 1; t < kCodeTableCount; ++t) {
    auto put_symbol = [&](BitWriter& w, uint32_t v) {
      w.PutBits(kCodeWords[t][index_of[v]].bits, kCodeWords[t][index_of[v]].length);
    };
    BitWriter w;
    w.PutBits(0, 19 * 4);  // block and scaled types, sixteen high nibbles, colours
    for (int coder = 0; coder < 4; ++coder) {  // patterns, motion x and y, run lengths
      w.PutBits(static_cast<uint32_t>(t), 4), w.PutBit(1), w.PutBits(7, 3);
      for (int i = 0; i < 8; ++i) w.PutBits(map[i], 4);
    }
    for (int s = 0; s < kStreamCount; ++s) {
      bool coded = s == kPatterns || s == kMotionX || s == kMotionY || s == kRunLengths;
      w.PutBits(coded ? (s == kPatterns ? 8 : 16) : 0, Header(s, 64));
      if (!coded) continue;
      if (s != kPatterns) w.PutBit(0);
      for (uint32_t v = 0; v < 16; ++v) {
        if (s == kPatterns && v % 2) continue;
        put_symbol(w, v);
        if (s == kPatterns) put_symbol(w, v + 1);
        if ((s == kMotionX || s == kMotionY) && v != 0) w.PutBit((v + static_cast<uint32_t>(s)) % 2);
      }
    }
    w.PutBits(0xA5, 8);
    std::vector<uint8_t> bits = w.Bytes();
    std::vector<uint8_t> storage(VideoStreamStorageBytes(64));
    Refilled f;
    ResetBitReader(f.r, bits.data(), bits.size());
    StartPlaneStreams(f.ps, f.r, storage.data(), 64, 64, false);
    RefillStreams(f.ps, f.r);
    ASSERT_EQ(f.ps.status, kVideoOk) << "table " << t;
    std::vector<int32_t> runs, patterns, motion[2];
    for (int32_t v = 0; v < 16; ++v) {
      runs.push_back(v);
      if (v % 2 == 0) patterns.push_back((v + 1) * 16 + v);
      for (int axis = 0; axis < 2; ++axis)
        motion[axis].push_back((v + kMotionX + axis) % 2 && v != 0 ? -v : v);
    }
    EXPECT_EQ(f.Values(kRunLengths), runs) << "table " << t;
    EXPECT_EQ(f.Values(kPatterns), patterns) << "table " << t;
    EXPECT_EQ(f.Values(kMotionX), motion[0]) << "table " << t;
    EXPECT_EQ(f.Values(kMotionY), motion[1]) << "table " << t;
    EXPECT_EQ(ReadBits(f.r, 8), 0xA5u) << "table " << t;
  }
}

TEST(ValueStreams, ColourContextAndFill) {
  // The high-nibble coder of context 0 uses table 0, the one of context 3
  // table 13: a wrong context would misread the second colour.
  BitWriter w;
  w.PutBits(0, 2 * 4);
  w.PutBits(0, 4);                     // context 0: table 0
  w.PutBits(0, 4 * 2);                 // contexts 1, 2
  w.PutBits(13, 4);                    // context 3: table 13, identity by merge form
  w.PutBits(0, 11);
  w.PutBits(0, 12 * 4);                // contexts 4 to 15
  w.PutBits(0, 5 * 4);                 // colours, patterns, motion x and y, run lengths
  for (int s = 0; s < kStreamCount; ++s) {
    if (s != kColours) {
      w.PutBits(0, Header(s, 64));
      continue;
    }
    w.PutBits(3, Header(s, 64));
    w.PutBit(0);
    w.PutBits(3, 4), w.PutBits(9, 4);  // 0x39 with context 0
    w.PutBits(kCodeWords[13][2].bits, kCodeWords[13][2].length), w.PutBits(1, 4);  // 0x21 with context 3
    w.PutBits(0xF, 4), w.PutBits(0, 4);  // 0xF0 with context 2
  }
  std::vector<uint8_t> bits = w.Bytes();
  std::vector<uint8_t> storage(VideoStreamStorageBytes(64));
  PlaneStreams ps;
  BitReader r;
  ResetBitReader(r, bits.data(), bits.size());
  StartPlaneStreams(ps, r, storage.data(), 64, 64, false);
  RefillStreams(ps, r);
  ASSERT_EQ(ps.status, kVideoOk);
  EXPECT_EQ(TakeByte(ps, kColours), 0x39u);
  EXPECT_EQ(TakeByte(ps, kColours), 0x21u);
  EXPECT_EQ(TakeByte(ps, kColours), 0xF0u);
  EXPECT_EQ(ps.colour_context, 0xFu);

  // A fill decodes exactly one colour however long the batch.
  Refilled f;
  Refill(f, 64, false, [](BitWriter& w2, int s) {
    w2.PutBits(s == kColours ? 500 : 0, Header(s, 64));
    if (s == kColours) w2.PutBit(1), w2.PutBits(0xC, 4), w2.PutBits(0x7, 4);
  });
  EXPECT_EQ(f.Values(kColours), std::vector<int32_t>(500, 0xC7));
  EXPECT_EQ(f.ps.colour_context, 0xCu);
  EXPECT_EQ(ReadBits(f.r, 8), 0xA5u);
}

TEST(ValueStreams, OlderRevisionColoursAreSignAndMagnitude) {
  Refilled f;
  Refill(f, 64, true, [](BitWriter& w, int s) {
    if (s != kColours) return w.PutBits(0, Header(s, 64));
    w.PutBits(5, Header(s, 64));
    w.PutBit(0);
    for (uint32_t raw : {0x05u, 0x85u, 0x80u, 0xFFu, 0x00u}) w.PutBits(raw >> 4, 4), w.PutBits(raw & 15, 4);
  });
  EXPECT_EQ(f.Values(kColours), (std::vector<int32_t>{133, 123, 128, 1, 128}));
}

TEST(ValueStreams, DcBatches) {
  Refilled f;
  Refill(f, 64, false, [](BitWriter& w, int s) {
    if (s == kIntraDc) {
      w.PutBits(11, Header(s, 64));
      w.PutBits(1024, 11);
      w.PutBits(0, 4);  // group of 8 repeating 1024, no further bits
      w.PutBits(3, 4);  // last group (2 values): +5, -7
      w.PutSigned(5, 3);
      w.PutSigned(-7, 3);
    } else if (s == kInterDc) {
      w.PutBits(1, Header(s, 64));
      w.PutSigned(-300, 10);  // n = 1: no group width follows
    } else {
      w.PutBits(0, Header(s, 64));
    }
  });
  std::vector<int32_t> intra(9, 1024);
  intra.push_back(1029);
  intra.push_back(1022);
  EXPECT_EQ(f.Values(kIntraDc), intra);
  EXPECT_EQ(f.Values(kInterDc), (std::vector<int32_t>{-300}));
  EXPECT_EQ(ReadBits(f.r, 8), 0xA5u);
}

TEST(ValueStreams, DcValuesWrapAtSixteenBits) {
  Refilled f;
  Refill(f, 64, false, [](BitWriter& w, int s) {
    if (s != kIntraDc) return w.PutBits(0, Header(s, 64));
    w.PutBits(6, Header(s, 64));
    w.PutBits(2047, 11);
    w.PutBits(15, 4);
    for (int i = 0; i < 5; ++i) w.PutSigned(32767, 15);
  });
  std::vector<int32_t> v = f.Values(kIntraDc);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[1], static_cast<int16_t>(2047 + 32767));
  EXPECT_EQ(f.ps.status, kVideoOk);
}

TEST(ValueStreams, InvalidBatchesAndDryStreams) {
  // A batch larger than its stream's capacity.
  Refilled big;
  Refill(big, 64, false, [](BitWriter& w, int s) {
    w.PutBits(s == kMotionX ? StreamCapacity(kMotionX, 64) + 1 : 0, Header(s, 64));
  });
  EXPECT_EQ(big.ps.status, kVideoBadBatch);

  // Repeats that pass n.
  Refilled repeat;
  Refill(repeat, 64, false, [](BitWriter& w, int s) {
    w.PutBits(s == kBlockTypes ? 4 : 0, Header(s, 64));
    if (s == kBlockTypes) w.PutBit(0), Table0Symbols(w, {3, 12});
  });
  EXPECT_EQ(repeat.ps.status, kVideoBadBatch);

  // Taking from an exhausted stream gives 0 and marks the plane.
  Refilled dry;
  Refill(dry, 64, false, [](BitWriter& w, int s) { w.PutBits(0, Header(s, 64)); });
  EXPECT_EQ(dry.ps.status, kVideoOk);
  EXPECT_EQ(TakeByte(dry.ps, kColours), 0u);
  EXPECT_EQ(TakeDc(dry.ps, kInterDc), 0);
  EXPECT_EQ(dry.ps.status, kVideoStreamDry);

  // Batches running past the end of the data.
  std::vector<uint8_t> bits(16, 0);
  std::vector<uint8_t> storage(VideoStreamStorageBytes(64));
  PlaneStreams ps;
  BitReader r;
  ResetBitReader(r, bits.data(), bits.size());
  StartPlaneStreams(ps, r, storage.data(), 64, 64, false);
  EXPECT_EQ(ps.status, kVideoOk);
  bits.assign(8, 0);
  ResetBitReader(r, bits.data(), bits.size());
  StartPlaneStreams(ps, r, storage.data(), 64, 64, false);
  EXPECT_EQ(ps.status, kVideoDataOverrun);
}

}  // namespace
}  // namespace dova
