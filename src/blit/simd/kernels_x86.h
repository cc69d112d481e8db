// Row kernels written once over an instruction-set description T (SSE2 or
// AVX2); included inside the anonymous namespace of each tier's file, after
// T (named Isa) is defined, so each tier gets its own copies compiled with its
// own flags. T::V is a register of T::kBytes bytes. Colour is computed on
// 16-bit lanes split into even and odd pixels, which share their chroma lane;
// interleaving to memory order happens only at the stores (StoreBlocks and
// StoreQuad24 for results of per-128-bit-lane unpacks, Zip* for
// memory-ordered pairs). What is left after the last whole step goes to the
// kernels of T::Narrower (a tier of shorter steps), or to the plain kernels
// when T has none. The helpers of a step, and the RGB step loop, are always
// inlined: left to the compiler's budget for the whole file, adding a kernel
// could move them out of line and slow every loop that calls them (by 60 %
// for 32-bit pixels).

template <class T>
struct Kernels {
  using V = typename T::V;
  static constexpr int kN = T::kBytes;  // pixels per step

  // Channels of kN pixels as 16-bit lanes, [0] for the even pixels (lane j is
  // pixel 2j) and [1] for the odd ones, so lane j of both uses chroma sample j;
  // not yet clamped to 0..255.
  struct EvenOdd {
    V b[2], g[2], r[2];
  };

  [[gnu::always_inline]] static void Split(V bytes, V& even, V& odd) {
    even = T::And(bytes, T::Set16(0xFF));
    odd = T::Srli8(bytes);
  }
  [[gnu::always_inline]] static V Luma(V y16) {
    return T::MulHi16(T::Slli2(T::SubSatU16(y16, T::Set16(16))), T::Set16(19077));
  }
  [[gnu::always_inline]] static V Clamp255(V x) { return T::Min16(T::Max16(x, T::Zero()), T::Set16(255)); }

  // Chroma offsets of kN / 2 samples, one lane each, shared by both rows.
  struct Chroma {
    V blue, green_neg, red;
  };
  [[gnu::always_inline]] static Chroma ChromaOffsets(const uint8_t* u, const uint8_t* v) {
    const V k128 = T::Set16(128);
    const V du = T::Sub16(T::LoadHalfWide(u), k128), dv = T::Sub16(T::LoadHalfWide(v), k128);
    // 2|d|: the products below are (c * |d|) >> 15, truncated toward zero.
    const V au = T::Slli1(T::Abs16(du)), av = T::Slli1(T::Abs16(dv));
    return {T::ApplySign(T::Add16(au, T::MulHiU16(au, T::Set16(565))), du),
            T::Add16(T::ApplySign(T::MulHiU16(au, T::Set16(12837)), du),
                     T::ApplySign(T::MulHiU16(av, T::Set16(26639)), dv)),
            T::ApplySign(T::MulHiU16(av, T::Set16(52299)), dv)};
  }
  [[gnu::always_inline]] static void Colour(const uint8_t* y, const Chroma& ch, bool flip, EvenOdd& c) {
    V ye, yo;
    Split(T::Load(y), ye, yo);
    const V le = Luma(ye), lo = Luma(yo);
    c.b[0] = T::Add16(le, ch.blue);
    c.b[1] = T::Add16(lo, ch.blue);
    c.g[0] = T::Sub16(le, ch.green_neg);
    c.g[1] = T::Sub16(lo, ch.green_neg);
    c.r[0] = T::Add16(le, ch.red);
    c.r[1] = T::Add16(lo, ch.red);
    if (flip) {
      std::swap(c.b[0], c.r[0]);
      std::swap(c.b[1], c.r[1]);
    }
  }

  // kN 32-bit pixels of row k from column i: q[0..3] hold pixels 0-3, 4-7,
  // 8-11 and 12-15 of each 16-pixel block (one block per 128-bit lane).
  template <bool kGrey, bool kFlip, bool kAlpha>
  [[gnu::always_inline]] static void Pixels(const KernelRows& r, int k, int i, const Chroma& ch, V* q) {
    V b, g, red;
    if (kGrey) {
      V ye, yo;
      Split(T::Load(r.y[k] + i), ye, yo);
      b = g = red = T::ClampBytes(Luma(ye), Luma(yo));
    } else {
      EvenOdd c;
      Colour(r.y[k] + i, ch, kFlip, c);
      b = T::ClampBytes(c.b[0], c.b[1]);
      g = T::ClampBytes(c.g[0], c.g[1]);
      red = T::ClampBytes(c.r[0], c.r[1]);
    }
    const V a = kAlpha ? T::Load(r.a[k] + i) : T::Zero();
    const V bgl = T::Lo8(b, g), bgh = T::Hi8(b, g), ral = T::Lo8(red, a), rah = T::Hi8(red, a);
    q[0] = T::Lo16(bgl, ral);
    q[1] = T::Hi16(bgl, ral);
    q[2] = T::Lo16(bgh, rah);
    q[3] = T::Hi16(bgh, rah);
  }
  static int RowCount(const KernelRows& r) { return r.y[1] ? 2 : 1; }

  // Both RGB kinds: the pixels of each step go to a store routine.
  template <int kBpp, bool kWide, bool kGrey, bool kFlip, bool kAlpha>
  [[gnu::always_inline]] static int RgbSteps(const KernelRows& r, int start, int count) {
    constexpr int kOut = kWide ? 2 * kBpp : kBpp;
    const int rows = RowCount(r);
    int i = start;
    for (; i + kN <= count; i += kN) {
      Chroma ch{};
      if (!kGrey) ch = ChromaOffsets(r.u + i / 2, r.v + i / 2);
      for (int k = 0; k < rows; ++k) {
        V q[4];
        Pixels<kGrey, kFlip, kAlpha>(r, k, i, ch, q);
        uint8_t* o = r.d[k] + i * kOut;
        if (kWide) {
          const V w0[4] = {T::Lo32(q[0], q[0]), T::Hi32(q[0], q[0]), T::Lo32(q[1], q[1]),
                           T::Hi32(q[1], q[1])};
          const V w1[4] = {T::Lo32(q[2], q[2]), T::Hi32(q[2], q[2]), T::Lo32(q[3], q[3]),
                           T::Hi32(q[3], q[3])};
          // Each 128-bit lane covers 32 destination pixels here.
          if (kBpp == 4) {
            T::template StoreBlocks<4>(o, 128, w0);
            T::template StoreBlocks<4>(o + 64, 128, w1);
          } else {
            T::StoreQuad24(o, 96, w0);
            T::StoreQuad24(o + 48, 96, w1);
          }
        } else if (kBpp == 4) {
          T::template StoreBlocks<4>(o, 64, q);
        } else {
          T::StoreQuad24(o, 48, q);
        }
      }
    }
    return i;
  }

  template <int kBpp, bool kWide, bool kGrey>
  [[gnu::always_inline]] static void RowRgb(const KernelRows& r, int start, int count, const KernelParams& p) {
    const bool alpha = kBpp == 4 && r.a[0];
    int i;
    if (kGrey)
      i = alpha ? RgbSteps<kBpp, kWide, true, false, true>(r, start, count)
                : RgbSteps<kBpp, kWide, true, false, false>(r, start, count);
    else if (p.flip_rb)
      i = alpha ? RgbSteps<kBpp, kWide, false, true, true>(r, start, count)
                : RgbSteps<kBpp, kWide, false, true, false>(r, start, count);
    else
      i = alpha ? RgbSteps<kBpp, kWide, false, false, true>(r, start, count)
                : RgbSteps<kBpp, kWide, false, false, false>(r, start, count);
    constexpr int kKind = kBpp == 4 ? kKernel32 : kKernel24;
    if (i < count) Rest<kKind, kWide, kGrey>(r, i, count, p);
  }

  [[gnu::always_inline]] static V Field(V c16, int drop, int shift) {
    return T::Sll16(T::Srl16(Clamp255(c16), drop), shift);
  }

  template <bool kWide, bool kGrey>
  static void Row16(const KernelRows& r, int start, int count, const KernelParams& p) {
    const int rows = RowCount(r);
    int i = start;
    for (; i + kN <= count; i += kN) {
      Chroma ch{};
      if (!kGrey) ch = ChromaOffsets(r.u + i / 2, r.v + i / 2);
      for (int k = 0; k < rows; ++k) {
        V w[2];  // pixel words of the even and the odd pixels
        if (kGrey) {
          V ye, yo;
          Split(T::Load(r.y[k] + i), ye, yo);
          const V unit = T::Set16(p.unit16), scale = T::Set16(p.scale16);
          const V top = T::Set16(0x7FFF - p.clamp16), k16 = T::Set16(16);
          w[0] = T::MulLo16(T::Min16(T::MulHi16(T::SubSatU16(ye, k16), scale), top), unit);
          w[1] = T::MulLo16(T::Min16(T::MulHi16(T::SubSatU16(yo, k16), scale), top), unit);
        } else {
          EvenOdd c;
          Colour(r.y[k] + i, ch, p.flip_rb, c);
          for (int e = 0; e < 2; ++e)
            w[e] = T::Or(T::Or(Field(c.b[e], p.drop[0], p.shift[0]), Field(c.g[e], p.drop[1], p.shift[1])),
                         Field(c.r[e], p.drop[2], p.shift[2]));
        }
        if (p.alpha16) {
          V ae, ao;
          Split(T::Load(r.a[k] + i), ae, ao);
          const V mask = T::Set16(p.alpha16 == 1 ? 0xF0 : 0x80);
          w[0] = T::Or(w[0], T::Slli8(T::And(ae, mask)));
          w[1] = T::Or(w[1], T::Slli8(T::And(ao, mask)));
        }
        V words[2];
        T::Zip16(w[0], w[1], words);
        uint8_t* o = r.d[k] + i * (kWide ? 4 : 2);
        if (kWide) {
          V twice[2];
          for (int h = 0; h < 2; ++h) {
            T::Zip16(words[h], words[h], twice);
            T::Store(o + 2 * h * kN, twice[0]);
            T::Store(o + (2 * h + 1) * kN, twice[1]);
          }
        } else {
          T::Store(o, words[0]);
          T::Store(o + kN, words[1]);
        }
      }
    }
    if (i < count) Rest<kKernel16, kWide, kGrey>(r, i, count, p);
  }

  // Packed YUV: chroma pairs as 16-bit words (sample j in lane j of each
  // 128-bit lane), then one unpack level with the luma (two when wide, where
  // every pixel becomes a pair of its own).
  template <bool kWide, bool kGrey, bool kUyvy>
  [[gnu::always_inline]] static void PackedStep(const uint8_t* y, const uint8_t* u, const uint8_t* v, V* out) {
    auto pack = [](V luma, V chroma) { return kUyvy ? T::Lo8(chroma, luma) : T::Lo8(luma, chroma); };
    auto pack_hi = [](V luma, V chroma) { return kUyvy ? T::Hi8(chroma, luma) : T::Hi8(luma, chroma); };
    V uv = T::Set16(0x8080);
    if (!kGrey) uv = T::Or(T::LoadHalfWide(u), T::Slli8(T::LoadHalfWide(v)));
    V luma = T::Load(y);
    // One load for both unpacks: without this the compiler reads the luma
    // from memory once per unpack where it is their second operand (UYVY).
    asm("" : "+x"(luma));
    if (kWide) {
      const V yy0 = T::Lo8(luma, luma), yy1 = T::Hi8(luma, luma);
      const V uv0 = T::Lo16(uv, uv), uv1 = T::Hi16(uv, uv);
      out[0] = pack(yy0, uv0);
      out[1] = pack_hi(yy0, uv0);
      out[2] = pack(yy1, uv1);
      out[3] = pack_hi(yy1, uv1);
    } else {
      out[0] = pack(luma, uv);
      out[1] = pack_hi(luma, uv);
    }
  }

  // Pixels start to steps of one row (whole steps). Each step's registers go
  // out with whole-register stores; where the destination sits 16 bytes past
  // a 32-byte boundary (kOffset), shifted by 16 bytes so that no store
  // straddles a cache line. One row after the other: the stores stream better
  // than with both rows in turn. The pointers live in locals, so that the
  // stores do not make the loop reload them.
  template <bool kWide, bool kGrey, bool kUyvy, bool kOffset>
  static void PackedSteps(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int start,
                          int steps) {
    constexpr int kOut = kWide ? 4 : 2;
    constexpr int kRegs = kWide ? 4 : 2;
    const uint8_t* const end = y + steps;
    u += start / 2;
    v += start / 2;
    d += start * kOut;
    y += start;
    if (y >= end) return;
    V out[kRegs];
    PackedStep<kWide, kGrey, kUyvy>(y, u, v, out);
    if constexpr (kOffset) {
      T::template StoreFirstOffset<kRegs>(d, out);
    } else {
      T::template StoreBlocks<kRegs>(d, 16 * kRegs, out);
    }
    V carry = out[kRegs - 1];
    for (y += kN, u += kN / 2, v += kN / 2, d += kN * kOut; y < end;
         y += kN, u += kN / 2, v += kN / 2, d += kN * kOut) {
      PackedStep<kWide, kGrey, kUyvy>(y, u, v, out);
      if constexpr (kOffset) {
        T::template StoreNextOffset<kRegs>(d, carry, out);
        carry = out[kRegs - 1];
      } else {
        T::template StoreBlocks<kRegs>(d, 16 * kRegs, out);
      }
    }
    if constexpr (kOffset) T::StoreLastOffset(d, carry);
  }

  template <bool kWide, bool kGrey, bool kUyvy>
  static void Packed(bool offset, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d,
                     int start, int steps) {
    if constexpr (T::kBytes > 16) {
      if (offset) {
        PackedSteps<kWide, kGrey, kUyvy, true>(y, u, v, d, start, steps);
        return;
      }
    }
    PackedSteps<kWide, kGrey, kUyvy, false>(y, u, v, d, start, steps);
  }

  // count pixels of one row from its start (an even column), this tier's
  // whole steps first, then the narrower tier's; pointers only, no rows
  // structure to build.
  template <bool kWide, bool kGrey, bool kUyvy>
  static void PackedRun(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int count) {
    constexpr int kOut = kWide ? 4 : 2;
    const int steps = count / kN * kN;
    if (steps > 0) Packed<kWide, kGrey, kUyvy>((reinterpret_cast<uintptr_t>(d) & 31) == 16, y, u, v, d, 0, steps);
    if (steps == count) return;
    using Narrower = typename T::Narrower;
    y += steps;
    u += steps / 2;
    v += steps / 2;
    d += steps * kOut;
    if constexpr (std::is_void_v<Narrower>) {
      const KernelRows row{{y, nullptr}, {nullptr, nullptr}, {d, nullptr}, u, v};
      KernelParams p;
      p.uyvy = kUyvy;
      PlainKernels().row[kKernelPacked][kWide][kGrey](row, count - steps, p);
    } else {
      Kernels<Narrower>::template PackedRun<kWide, kGrey, kUyvy>(y, u, v, d, count - steps);
    }
  }

  // The band kernel of the packed kind: the rows walk on in locals and each
  // run of each row goes to PackedRun, so that no rows structure is copied
  // (and read back before its stores are done) per run.
  template <bool kWide, bool kGrey, bool kUyvy>
  static void BandPacked(const KernelRows& rows, const KernelRuns& runs, int pairs, const PairSteps& steps) {
    constexpr int kOut = kWide ? 4 : 2;
    const uint8_t* y = rows.y[0];
    const uint8_t* u = rows.u;
    const uint8_t* v = rows.v;
    uint8_t* d = rows.d[0];
    const ptrdiff_t y_second = rows.y[1] - rows.y[0];
    const ptrdiff_t d_second = rows.d[1] - rows.d[0];
    for (int i = 0; i < pairs; ++i, y += steps.luma, u += steps.chroma, v += steps.chroma, d += steps.dest) {
      for (int k = 0; k < runs.count; ++k) {
        const int first = runs.first[k], width = runs.width[k];
        const uint8_t* const ur = u + first / 2;
        const uint8_t* const vr = v + first / 2;
        PackedRun<kWide, kGrey, kUyvy>(y + first, ur, vr, d + first * kOut, width);
        PackedRun<kWide, kGrey, kUyvy>(y + y_second + first, ur, vr, d + d_second + first * kOut, width);
      }
    }
  }

  template <bool kWide, bool kGrey>
  static void RowPacked(const KernelRows& r, int start, int count, const KernelParams& p) {
    const int steps = start + (count - start) / kN * kN;
    constexpr int kOut = kWide ? 4 : 2;
    for (int k = 0; k < RowCount(r); ++k) {
      const bool offset = (reinterpret_cast<uintptr_t>(r.d[k] + start * kOut) & 31) == 16;
      if (p.uyvy)
        Packed<kWide, kGrey, true>(offset, r.y[k], r.u, r.v, r.d[k], start, steps);
      else
        Packed<kWide, kGrey, false>(offset, r.y[k], r.u, r.v, r.d[k], start, steps);
    }
    if (steps < count) Rest<kKernelPacked, kWide, kGrey>(r, steps, count, p);
  }

  // Pixels start to count of the rows (start even): the kernels pass the
  // rows on unchanged, so that no copy of them waits on the caller's stores.
  template <int kKind, bool kWide, bool kGrey>
  static void Row(const KernelRows& r, int start, int count, const KernelParams& p) {
    if constexpr (kKind == kKernel32)
      RowRgb<4, kWide, kGrey>(r, start, count, p);
    else if constexpr (kKind == kKernel24)
      RowRgb<3, kWide, kGrey>(r, start, count, p);
    else if constexpr (kKind == kKernel16)
      Row16<kWide, kGrey>(r, start, count, p);
    else
      RowPacked<kWide, kGrey>(r, start, count, p);
  }

  template <int kKind, bool kWide, bool kGrey>
  static void Rest(const KernelRows& r, int start, int count, const KernelParams& p) {
    using Narrower = typename T::Narrower;
    if constexpr (std::is_void_v<Narrower>) {
      PlainKernels().row[kKind][kWide][kGrey](r.Skip(start, KernelOutBytes(kKind, kWide)), count - start, p);
    } else {
      Kernels<Narrower>::template Row<kKind, kWide, kGrey>(r, start, count, p);
    }
  }

  template <int kKind, bool kWide, bool kGrey>
  static void Entry(const KernelRows& r, int count, const KernelParams& p) {
    Row<kKind, kWide, kGrey>(r, 0, count, p);
  }

  // Runs shorter than a step go straight to the narrower tier.
  template <int kKind, bool kWide, bool kGrey>
  static void Band(const KernelRows& rows, const KernelRuns& runs, int pairs, const PairSteps& steps,
                   const KernelParams& p) {
    if constexpr (kKind == kKernelPacked) {
      if (p.uyvy)
        BandPacked<kWide, kGrey, true>(rows, runs, pairs, steps);
      else
        BandPacked<kWide, kGrey, false>(rows, runs, pairs, steps);
      return;
    }
    ForEachRun<kKind, kWide>(rows, runs, pairs, steps, [&p](const KernelRows& r, int count) {
      if (count < kN)
        Rest<kKind, kWide, kGrey>(r, 0, count, p);
      else
        Row<kKind, kWide, kGrey>(r, 0, count, p);
    });
  }

  template <int kKind, bool kWide, bool kGrey>
  static void FillEntry(VectorKernels& k) {
    k.row[kKind][kWide][kGrey] = Entry<kKind, kWide, kGrey>;
    k.band[kKind][kWide][kGrey] = Band<kKind, kWide, kGrey>;
  }
  template <int kKind>
  static void FillKind(VectorKernels& k) {
    FillEntry<kKind, false, false>(k);
    FillEntry<kKind, false, true>(k);
    FillEntry<kKind, true, false>(k);
    FillEntry<kKind, true, true>(k);
  }
  static void Fill(VectorKernels& k) {
    FillKind<kKernel32>(k);
    FillKind<kKernel24>(k);
    FillKind<kKernel16>(k);
    FillKind<kKernelPacked>(k);
  }
};
