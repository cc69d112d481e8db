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
  static void Colour(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool flip, EvenOdd& c) {
    V ye, yo;
    Split(T::Load(y), ye, yo);
    const V le = Luma(ye), lo = Luma(yo);
    const V k128 = T::Set16(128);
    const V du = T::Sub16(T::LoadHalfWide(u), k128), dv = T::Sub16(T::LoadHalfWide(v), k128);
    // 2|d|: the products below are (c * |d|) >> 15, truncated toward zero.
    const V au = T::Slli1(T::Abs16(du)), av = T::Slli1(T::Abs16(dv));
    const V ob = T::ApplySign(T::Add16(au, T::MulHiU16(au, T::Set16(565))), du);
    const V orr = T::ApplySign(T::MulHiU16(av, T::Set16(52299)), dv);
    const V og = T::Add16(T::ApplySign(T::MulHiU16(au, T::Set16(12837)), du),
                          T::ApplySign(T::MulHiU16(av, T::Set16(26639)), dv));
    c.b[0] = T::Add16(le, ob);
    c.b[1] = T::Add16(lo, ob);
    c.g[0] = T::Sub16(le, og);
    c.g[1] = T::Sub16(lo, og);
    c.r[0] = T::Add16(le, orr);
    c.r[1] = T::Add16(lo, orr);
    if (flip) {
      std::swap(c.b[0], c.r[0]);
      std::swap(c.b[1], c.r[1]);
    }
  }
  static void ColourBytes(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool flip, V& b,
                          V& g, V& r) {
    EvenOdd c;
    Colour(y, u, v, flip, c);
    b = T::ClampBytes(c.b[0], c.b[1]);
    g = T::ClampBytes(c.g[0], c.g[1]);
    r = T::ClampBytes(c.r[0], c.r[1]);
  }

  template <bool kWide, bool kGrey>
  static void Row32(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                    uint8_t* d, int count, const KernelParams& p) {
    int i = 0;
    for (; i + kN <= count; i += kN) {
      V b, g, r;
      if (kGrey)
        b = g = r = GreyBytes(y + i);
      else
        ColourBytes(y + i, u + i / 2, v + i / 2, p.flip_rb, b, g, r);
      const V al = a ? T::Load(a + i) : T::Zero();
      const V bgl = T::Lo8(b, g), bgh = T::Hi8(b, g), ral = T::Lo8(r, al), rah = T::Hi8(r, al);
      const V q0 = T::Lo16(bgl, ral), q1 = T::Hi16(bgl, ral);
      const V q2 = T::Lo16(bgh, rah), q3 = T::Hi16(bgh, rah);
      uint8_t* o = d + i * (kWide ? 8 : 4);
      if (kWide) {
        T::StoreQuad(o, 128, T::Lo32(q0, q0), T::Hi32(q0, q0), T::Lo32(q1, q1), T::Hi32(q1, q1));
        T::StoreQuad(o + 64, 128, T::Lo32(q2, q2), T::Hi32(q2, q2), T::Lo32(q3, q3),
                     T::Hi32(q3, q3));
      } else {
        T::StoreQuad(o, 64, q0, q1, q2, q3);
      }
    }
    if (i < count)
      PlainKernels().row[kKernel32][kWide][kGrey](y + i, u + i / 2, v + i / 2, a ? a + i : a,
                                                  d + i * (kWide ? 8 : 4), count - i, p);
  }

  template <bool kWide, bool kGrey>
  static void Row24(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                    uint8_t* d, int count, const KernelParams& p) {
    constexpr int kQuarter = kN / 4 * 3;  // bytes of a quarter step, not wide
    int i = 0;
    // Each store writes two bytes past its pixels: keep a pixel beyond the step.
    for (; i + kN < count; i += kN) {
      V b, g, r;
      if (kGrey)
        b = g = r = GreyBytes(y + i);
      else
        ColourBytes(y + i, u + i / 2, v + i / 2, p.flip_rb, b, g, r);
      V bg[2], rz[2], px[4];
      T::Zip8(b, g, bg);
      T::Zip8(r, T::Zero(), rz);
      T::Zip16(bg[0], rz[0], px);
      T::Zip16(bg[1], rz[1], px + 2);
      uint8_t* o = d + i * (kWide ? 6 : 3);
      for (int k = 0; k < 4; ++k) {
        if (kWide) {
          V w[2];
          T::Zip32(px[k], px[k], w);
          T::Store24(o + 2 * k * kQuarter, w[0]);
          T::Store24(o + (2 * k + 1) * kQuarter, w[1]);
        } else {
          T::Store24(o + k * kQuarter, px[k]);
        }
      }
    }
    if (i < count)
      PlainKernels().row[kKernel24][kWide][kGrey](y + i, u + i / 2, v + i / 2, a,
                                                  d + i * (kWide ? 6 : 3), count - i, p);
  }

  static V Field(V c16, int drop, int shift) { return T::Sll16(T::Srl16(c16, drop), shift); }

  template <bool kWide, bool kGrey>
  static void Row16(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                    uint8_t* d, int count, const KernelParams& p) {
    int i = 0;
    for (; i + kN <= count; i += kN) {
      V w[2];  // pixel words of the even and the odd pixels
      if (kGrey) {
        V ye, yo;
        Split(T::Load(y + i), ye, yo);
        const V unit = T::Set16(p.unit16), scale = T::Set16(p.scale16);
        const V top = T::Set16(0x7FFF - p.clamp16), k16 = T::Set16(16);
        w[0] = T::MulLo16(T::Min16(T::MulHi16(T::SubSatU16(ye, k16), scale), top), unit);
        w[1] = T::MulLo16(T::Min16(T::MulHi16(T::SubSatU16(yo, k16), scale), top), unit);
      } else {
        EvenOdd c;
        Colour(y + i, u + i / 2, v + i / 2, p.flip_rb, c);
        for (int k = 0; k < 2; ++k)
          w[k] = T::Or(T::Or(Field(Clamp255(c.b[k]), p.drop[0], p.shift[0]),
                             Field(Clamp255(c.g[k]), p.drop[1], p.shift[1])),
                       Field(Clamp255(c.r[k]), p.drop[2], p.shift[2]));
      }
      if (p.alpha16) {
        V ae, ao;
        Split(T::Load(a + i), ae, ao);
        const V mask = T::Set16(p.alpha16 == 1 ? 0xF0 : 0x80);
        w[0] = T::Or(w[0], T::Slli8(T::And(ae, mask)));
        w[1] = T::Or(w[1], T::Slli8(T::And(ao, mask)));
      }
      V words[2];
      T::Zip16(w[0], w[1], words);
      uint8_t* o = d + i * (kWide ? 4 : 2);
      if (kWide) {
        V twice[2];
        for (int k = 0; k < 2; ++k) {
          T::Zip16(words[k], words[k], twice);
          T::Store(o + 2 * k * kN, twice[0]);
          T::Store(o + (2 * k + 1) * kN, twice[1]);
        }
      } else {
        T::Store(o, words[0]);
        T::Store(o + kN, words[1]);
      }
    }
    if (i < count)
      PlainKernels().row[kKernel16][kWide][kGrey](y + i, u + i / 2, v + i / 2, a ? a + i : a,
                                                  d + i * (kWide ? 4 : 2), count - i, p);
  }

  template <bool kWide, bool kGrey>
  static void RowPacked(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                        uint8_t* d, int count, const KernelParams& p) {
    int i = 0;
    for (; i + kN <= count; i += kN) {
      const V yv = T::Load(y + i);
      V uv[2];
      if (kGrey)
        uv[0] = T::Set16(0x8080);
      else
        T::Zip8(T::LoadHalf(u + i / 2), T::LoadHalf(v + i / 2), uv);
      V out[2];
      if (kWide) {
        V yy[2], uvp[2];
        T::Zip8(yv, yv, yy);
        T::Zip16(uv[0], uv[0], uvp);
        uint8_t* o = d + i * 4;
        for (int k = 0; k < 2; ++k) {
          if (p.uyvy)
            T::Zip8(uvp[k], yy[k], out);
          else
            T::Zip8(yy[k], uvp[k], out);
          T::Store(o + 2 * k * kN, out[0]);
          T::Store(o + (2 * k + 1) * kN, out[1]);
        }
      } else {
        if (p.uyvy)
          T::Zip8(uv[0], yv, out);
        else
          T::Zip8(yv, uv[0], out);
        T::Store(d + i * 2, out[0]);
        T::Store(d + i * 2 + kN, out[1]);
      }
    }
    if (i < count)
      PlainKernels().row[kKernelPacked][kWide][kGrey](y + i, u + i / 2, v + i / 2, a,
                                                      d + i * (kWide ? 4 : 2), count - i, p);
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
