// Row kernels written once over an instruction-set description T (SSE2 or
// AVX2); included inside the anonymous namespace of each tier's file, after
// T (named Isa) is defined, so each tier gets its own copies compiled with its
// own flags. T::V is a register of T::kBytes bytes. Colour is computed on
// 16-bit lanes split into even and odd pixels, which share their chroma lane;
// interleaving to memory order happens only at the stores (StoreQuad for
// results of per-128-bit-lane unpacks, Zip* for memory-ordered pairs).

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

  static void Split(V bytes, V& even, V& odd) {
    even = T::And(bytes, T::Set16(0xFF));
    odd = T::Srli8(bytes);
  }
  static V Luma(V y16) {
    return T::MulHi16(T::Slli2(T::SubSatU16(y16, T::Set16(16))), T::Set16(19077));
  }
  static V Clamp255(V x) { return T::Min16(T::Max16(x, T::Zero()), T::Set16(255)); }

  static V GreyBytes(const uint8_t* y) {
    V e, o;
    Split(T::Load(y), e, o);
    return T::ClampBytes(Luma(e), Luma(o));
  }

  // Chroma offsets of kN / 2 samples, one lane each, shared by both rows.
  struct Chroma {
    V blue, green_neg, red;
  };
  static Chroma ChromaOffsets(const uint8_t* u, const uint8_t* v) {
    const V k128 = T::Set16(128);
    const V du = T::Sub16(T::LoadHalfWide(u), k128), dv = T::Sub16(T::LoadHalfWide(v), k128);
    // 2|d|: the products below are (c * |d|) >> 15, truncated toward zero.
    const V au = T::Slli1(T::Abs16(du)), av = T::Slli1(T::Abs16(dv));
    return {T::ApplySign(T::Add16(au, T::MulHiU16(au, T::Set16(565))), du),
            T::Add16(T::ApplySign(T::MulHiU16(au, T::Set16(12837)), du),
                     T::ApplySign(T::MulHiU16(av, T::Set16(26639)), dv)),
            T::ApplySign(T::MulHiU16(av, T::Set16(52299)), dv)};
  }
  static void Colour(const uint8_t* y, const Chroma& ch, bool flip, EvenOdd& c) {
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
  // The channels of kN pixels of row k as bytes in memory order.
  template <bool kGrey>
  static void ChannelBytes(const KernelRows& r, int k, int i, const Chroma& ch, bool flip, V& b,
                           V& g, V& red) {
    if (kGrey) {
      b = g = red = GreyBytes(r.y[k] + i);
      return;
    }
    EvenOdd c;
    Colour(r.y[k] + i, ch, flip, c);
    b = T::ClampBytes(c.b[0], c.b[1]);
    g = T::ClampBytes(c.g[0], c.g[1]);
    red = T::ClampBytes(c.r[0], c.r[1]);
  }
  static int RowCount(const KernelRows& r) { return r.y[1] ? 2 : 1; }

  template <bool kWide, bool kGrey>
  static void Row32(const KernelRows& r, int count, const KernelParams& p) {
    const int rows = RowCount(r);
    int i = 0;
    for (; i + kN <= count; i += kN) {
      Chroma ch{};
      if (!kGrey) ch = ChromaOffsets(r.u + i / 2, r.v + i / 2);
      for (int k = 0; k < rows; ++k) {
        V b, g, red;
        ChannelBytes<kGrey>(r, k, i, ch, p.flip_rb, b, g, red);
        const V al = r.a[k] ? T::Load(r.a[k] + i) : T::Zero();
        const V bgl = T::Lo8(b, g), bgh = T::Hi8(b, g), ral = T::Lo8(red, al), rah = T::Hi8(red, al);
        const V q0 = T::Lo16(bgl, ral), q1 = T::Hi16(bgl, ral);
        const V q2 = T::Lo16(bgh, rah), q3 = T::Hi16(bgh, rah);
        uint8_t* o = r.d[k] + i * (kWide ? 8 : 4);
        if (kWide) {
          T::StoreQuad(o, 128, T::Lo32(q0, q0), T::Hi32(q0, q0), T::Lo32(q1, q1), T::Hi32(q1, q1));
          T::StoreQuad(o + 64, 128, T::Lo32(q2, q2), T::Hi32(q2, q2), T::Lo32(q3, q3),
                       T::Hi32(q3, q3));
        } else {
          T::StoreQuad(o, 64, q0, q1, q2, q3);
        }
      }
    }
    if (i < count) PlainKernels().row[kKernel32][kWide][kGrey](r.Skip(i, kWide ? 8 : 4), count - i, p);
  }

  template <bool kWide, bool kGrey>
  static void Row24(const KernelRows& r, int count, const KernelParams& p) {
    constexpr int kQuarter = kN / 4 * 3;  // bytes of a quarter step, not wide
    const int rows = RowCount(r);
    int i = 0;
    // Each store writes two bytes past its pixels: keep a pixel beyond the step.
    for (; i + kN < count; i += kN) {
      Chroma ch{};
      if (!kGrey) ch = ChromaOffsets(r.u + i / 2, r.v + i / 2);
      for (int k = 0; k < rows; ++k) {
        V b, g, red;
        ChannelBytes<kGrey>(r, k, i, ch, p.flip_rb, b, g, red);
        V bg[2], rz[2], px[4];
        T::Zip8(b, g, bg);
        T::Zip8(red, T::Zero(), rz);
        T::Zip16(bg[0], rz[0], px);
        T::Zip16(bg[1], rz[1], px + 2);
        uint8_t* o = r.d[k] + i * (kWide ? 6 : 3);
        for (int q = 0; q < 4; ++q) {
          if (kWide) {
            V w[2];
            T::Zip32(px[q], px[q], w);
            T::Store24(o + 2 * q * kQuarter, w[0]);
            T::Store24(o + (2 * q + 1) * kQuarter, w[1]);
          } else {
            T::Store24(o + q * kQuarter, px[q]);
          }
        }
      }
    }
    if (i < count) PlainKernels().row[kKernel24][kWide][kGrey](r.Skip(i, kWide ? 6 : 3), count - i, p);
  }

  static V Field(V c16, int drop, int shift) {
    return T::Sll16(T::Srl16(Clamp255(c16), drop), shift);
  }

  template <bool kWide, bool kGrey>
  static void Row16(const KernelRows& r, int count, const KernelParams& p) {
    const int rows = RowCount(r);
    int i = 0;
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
    if (i < count) PlainKernels().row[kKernel16][kWide][kGrey](r.Skip(i, kWide ? 4 : 2), count - i, p);
  }

  // Packed YUV has no arithmetic to share: each row is done on its own.
  template <bool kWide, bool kGrey>
  static void RowPacked(const KernelRows& r, int count, const KernelParams& p) {
    const int steps = count / kN * kN;
    for (int k = 0; k < RowCount(r); ++k) {
      for (int i = 0; i < steps; i += kN) {
        V uv[2];
        if (kGrey)
          uv[0] = T::Set16(0x8080);
        else
          T::Zip8(T::LoadHalf(r.u + i / 2), T::LoadHalf(r.v + i / 2), uv);
        const V yv = T::Load(r.y[k] + i);
        V out[2];
        if (kWide) {
          V yy[2], uvp[2];
          T::Zip8(yv, yv, yy);
          T::Zip16(uv[0], uv[0], uvp);
          uint8_t* o = r.d[k] + i * 4;
          for (int h = 0; h < 2; ++h) {
            if (p.uyvy)
              T::Zip8(uvp[h], yy[h], out);
            else
              T::Zip8(yy[h], uvp[h], out);
            T::Store(o + 2 * h * kN, out[0]);
            T::Store(o + (2 * h + 1) * kN, out[1]);
          }
        } else {
          if (p.uyvy)
            T::Zip8(uv[0], yv, out);
          else
            T::Zip8(yv, uv[0], out);
          T::Store(r.d[k] + i * 2, out[0]);
          T::Store(r.d[k] + i * 2 + kN, out[1]);
        }
      }
    }
    if (steps < count)
      PlainKernels().row[kKernelPacked][kWide][kGrey](r.Skip(steps, kWide ? 4 : 2), count - steps, p);
  }

  static void Fill(VectorKernels& k) {
    k.row[kKernel32][0][0] = Row32<false, false>;
    k.row[kKernel32][0][1] = Row32<false, true>;
    k.row[kKernel32][1][0] = Row32<true, false>;
    k.row[kKernel32][1][1] = Row32<true, true>;
    k.row[kKernel24][0][0] = Row24<false, false>;
    k.row[kKernel24][0][1] = Row24<false, true>;
    k.row[kKernel24][1][0] = Row24<true, false>;
    k.row[kKernel24][1][1] = Row24<true, true>;
    k.row[kKernel16][0][0] = Row16<false, false>;
    k.row[kKernel16][0][1] = Row16<false, true>;
    k.row[kKernel16][1][0] = Row16<true, false>;
    k.row[kKernel16][1][1] = Row16<true, true>;
    k.row[kKernelPacked][0][0] = RowPacked<false, false>;
    k.row[kKernelPacked][0][1] = RowPacked<false, true>;
    k.row[kKernelPacked][1][0] = RowPacked<true, false>;
    k.row[kKernelPacked][1][1] = RowPacked<true, true>;
  }
};
