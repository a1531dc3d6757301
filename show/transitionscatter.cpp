#include "show/transitioneffects.h"

#include "platform/cpu.h"
#include "platform/gdi.h"

#include <array>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

// 21, 26 to 29: the scatter effects, which draw from the program's generator
// (platform::Random's arithmetic), its state held by the frame.
//
// Per pixel, in order: r1 := Random(J); when (r1 + x) mod ph < J, also
// r2 := Random(K), and the pixel is new when (r2 + y) mod pw < K.
// Random(n) is the upper half of state * n, so "r in [lo, hi)" is "state in
// [ceil(lo 2^32 / n), ceil(hi 2^32 / n))"; with r < n <= period the test
// (r + residue) mod period < n fails exactly for r in
// [max(0, n - residue), min(period - residue, n)). Each column and each row
// thus gets one window of states in which its test fails.
//
// The draws are made in the rules' order, rows from the bottom and columns
// from the left; each pixel's test against its draw is a comparison of the
// raw generator state against the bounds of its column's and its row's
// window, and the generator is left where the draws leave it.

namespace show::transition {

namespace {

// The step of platform::Random's generator (seed := seed * 134775813 + 1),
// taken here many draws at a time; the scatter effects leave the state
// exactly where drawing through platform::Random would.
constexpr uint32_t kRandMul = 134775813u;

struct StateWindow {
    uint32_t base = 0;
    uint64_t width = 0; // the test holds when uint32(state - base) >= width
};

StateWindow failWindow(int32_t n, int32_t period, int32_t residue)
{
    if (n <= 0)
        return {0, uint64_t(1) << 32}; // Random(0) is 0, and 0 + residue < 0 never holds
    const int64_t lo = std::max<int64_t>(0, int64_t(n) - residue);
    const int64_t hi = std::min<int64_t>(int64_t(period) - residue, n);
    if (lo >= hi)
        return {0, 0};
    auto bound = [n](int64_t v) { return ((uint64_t(v) << 32) + uint64_t(n) - 1) / uint64_t(n); };
    return {uint32_t(bound(lo)), bound(hi) - bound(lo)};
}

// The generator advanced by n draws.
uint32_t advance(uint32_t seed, uint64_t n)
{
    uint32_t mul = kRandMul, add = 1; // one draw: s -> s * mul + add
    while (n) {
        if (n & 1)
            seed = seed * mul + add;
        add = add * mul + add;
        mul = mul * mul;
        n >>= 1;
    }
    return seed;
}

// s -> s * kDrawMul[k] + kDrawAdd[k] advances the generator by k draws.
constexpr std::array<uint32_t, 5> kDrawMul = [] {
    std::array<uint32_t, 5> m{1, 0, 0, 0, 0};
    for (size_t k = 1; k < m.size(); ++k)
        m[k] = m[k - 1] * kRandMul;
    return m;
}();
constexpr std::array<uint32_t, 5> kDrawAdd = [] {
    std::array<uint32_t, 5> c{0, 0, 0, 0, 0};
    for (size_t k = 1; k < c.size(); ++k)
        c[k] = c[k - 1] * kRandMul + 1;
    return c;
}();

// With one comparison of x against limit: out_k := a_k when x >= limit. The
// outcome is a coin toss, so these must be conditional moves, never a branch.
inline void moveWhenAtLeast(uint64_t x, uint64_t limit, uint32_t& out0, uint32_t a0, uint32_t& out1, uint32_t a1)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm("cmpq %[limit], %[x]\n\tcmovael %[a0], %[out0]\n\tcmovael %[a1], %[out1]"
        : [out0] "+r"(out0), [out1] "+r"(out1)
        : [x] "r"(x), [limit] "r"(limit), [a0] "r"(a0), [a1] "r"(a1)
        : "cc");
#else
    if (x >= limit) {
        out0 = a0;
        out1 = a1;
    }
#endif
}

inline void moveWhenAtLeast(uint64_t x, uint64_t limit, uint32_t& out0, uint32_t a0, uint32_t& out1, uint32_t a1,
                            uint32_t& out2, uint32_t a2)
{
#if defined(__GNUC__) && defined(__x86_64__)
    asm("cmpq %[limit], %[x]\n\tcmovael %[a0], %[out0]\n\tcmovael %[a1], %[out1]\n\tcmovael %[a2], %[out2]"
        : [out0] "+r"(out0), [out1] "+r"(out1), [out2] "+r"(out2)
        : [x] "r"(x), [limit] "r"(limit), [a0] "r"(a0), [a1] "r"(a1), [a2] "r"(a2)
        : "cc");
#else
    if (x >= limit) {
        out0 = a0;
        out1 = a1;
        out2 = a2;
    }
#endif
}

// How a row's second test comes out: never, always, or by its draw.
enum class RowTest { Never, Always, Drawn };

// A column's first test in the form the inner loop wants it: the test
// holds for a state t reached k draws after s when
// uint32(s * kDrawMul[k] + offset[k]) >= width, offset[k] = kDrawAdd[k] - base.
struct ColumnTest {
    uint32_t offset[4];
    uint64_t width;
};

ColumnTest columnTest(const StateWindow& w)
{
    ColumnTest c{};
    for (size_t k = 1; k < 4; ++k)
        c.offset[k] = kDrawAdd[k] - w.base;
    c.width = w.width;
    return c;
}

// The first tests of n pixels of one row, in order: columns[i] is the first
// test of pixel i. Returns the generator state after the row's draws and
// leaves in out[i] what decides the pixel once its second test is known:
// - RowTest::Drawn: the state of its second draw when the first test
//   holds, otherwise rowBase, a state the second test fails for;
// - RowTest::Always: ~0 when the first test holds, otherwise 0;
// - RowTest::Never: nothing.
//
// Two pixels at a time: from the state s before them, the four states that
// can follow are computed at once, both pixels are decided for both ways the
// first one can go, and the right case is picked by conditional moves. That
// keeps the chain from pixel to pixel short.
template <RowTest kRow>
uint32_t scatterRun(uint32_t s, const ColumnTest* columns, uint32_t rowBase, int32_t n, uint32_t* out)
{
    const uint32_t none = kRow == RowTest::Always ? 0u : rowBase;
    auto decided = [](uint32_t state) { return kRow == RowTest::Always ? ~0u : state; };
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t m1 = s * kDrawMul[1], m2 = s * kDrawMul[2], m3 = s * kDrawMul[3];
        const uint32_t t2 = m2 + kDrawAdd[2];
        const uint32_t t3 = m3 + kDrawAdd[3];
        const uint32_t t4 = s * kDrawMul[4] + kDrawAdd[4];
        const ColumnTest& c0 = columns[i];
        const ColumnTest& c1 = columns[i + 1];
        const uint64_t d1 = uint32_t(m1 + c0.offset[1]);
        const uint64_t d2 = uint32_t(m2 + c1.offset[2]); // the second pixel after one draw
        const uint64_t d3 = uint32_t(m3 + c1.offset[3]); // the second pixel after two
        uint32_t sMiss = t2, outMiss = none;
        moveWhenAtLeast(d2, c1.width, sMiss, t3, outMiss, decided(t3));
        uint32_t sHit = t3, outHit = none;
        moveWhenAtLeast(d3, c1.width, sHit, t4, outHit, decided(t4));
        uint32_t out0 = none;
        s = sMiss;
        uint32_t out1 = outMiss;
        moveWhenAtLeast(d1, c0.width, s, sHit, out1, outHit, out0, decided(t2));
        if constexpr (kRow != RowTest::Never) {
            out[i] = out0;
            out[i + 1] = out1;
        }
    }
    if (i < n) {
        const uint32_t m1 = s * kDrawMul[1];
        const uint32_t t1 = m1 + kDrawAdd[1];
        const uint32_t t2 = s * kDrawMul[2] + kDrawAdd[2];
        uint32_t out0 = none;
        s = t1;
        moveWhenAtLeast(uint32_t(m1 + columns[i].offset[1]), columns[i].width, s, t2, out0, decided(t2));
        if constexpr (kRow != RowTest::Never)
            out[i] = out0;
    }
    return s;
}

// Columns of a region side by side whose first test is either drawn or
// never holds.
struct ColumnRun {
    int32_t start, length;
    bool drawn;
};

// The generator advanced by n draws as one step: s -> s * mul + add.
struct Jump {
    uint32_t mul, add;
};

// One row of the region: drawn runs go through scatterRun; over a run whose
// first tests never hold each pixel takes one draw, which is one jump.
template <RowTest kRow>
uint32_t scatterRow(uint32_t s, const std::vector<ColumnRun>& runs, const ColumnTest* columns,
                    const std::vector<Jump>& jumps, uint32_t rowBase, uint32_t* out)
{
    for (const ColumnRun& run : runs) {
        if (run.drawn) {
            s = scatterRun<kRow>(s, columns + run.start, rowBase, run.length, out + run.start);
        } else {
            const Jump& j = jumps[size_t(run.length)];
            s = s * j.mul + j.add;
            if constexpr (kRow != RowTest::Never)
                std::fill(out + run.start, out + run.start + run.length, kRow == RowTest::Always ? 0u : rowBase);
        }
    }
    return s;
}

// Pixels from..n-1 of a run: o := b where the second test passes for the
// value v[i] (isMask: v[i] is already ~0 or 0), else a.
void scatterBlendPlain(const uint32_t* v, int32_t n, const StateWindow& row, bool isMask, const uint8_t* a,
                       const uint8_t* b, uint8_t* o, int32_t from)
{
    for (int32_t i = from; i < n; ++i) {
        const bool on = isMask ? v[i] != 0 : uint64_t(uint32_t(v[i] - row.base)) >= row.width;
        std::memcpy(o + size_t(i) * 3, (on ? b : a) + size_t(i) * 3, 3);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define LUMIVOX_SCATTER_SSSE3 1

__attribute__((target("ssse3"))) void scatterBlendSsse3(const uint32_t* v, int32_t n, const StateWindow& row,
                                                         bool isMask, const uint8_t* a, const uint8_t* b,
                                                         uint8_t* o)
{
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i base = _mm_set1_epi32(int32_t(row.base));
    // d >= width (unsigned, 0 < width < 2^32) as the signed d' > (width - 1)'.
    const __m128i limit = _mm_set1_epi32(int32_t(uint32_t(row.width - 1) ^ 0x80000000u));
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i m[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i + 4 * k));
            m[k] = isMask ? x : _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(x, base), sign), limit);
        }
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
        const __m128i masks[3] = {_mm_shuffle_epi8(bytes, spread0), _mm_shuffle_epi8(bytes, spread1),
                                  _mm_shuffle_epi8(bytes, spread2)};
        const size_t at = size_t(i) * 3;
        for (size_t k = 0; k < 3; ++k) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + 16 * k));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 16 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at + 16 * k),
                             _mm_xor_si128(va, _mm_and_si128(_mm_xor_si128(va, vb), masks[k])));
        }
    }
    scatterBlendPlain(v, n, row, isMask, a, b, o, i);
}
#endif

void scatterBlend(const uint32_t* v, int32_t n, const StateWindow& row, bool isMask, const uint8_t* a,
                  const uint8_t* b, uint8_t* o)
{
#if defined(LUMIVOX_SCATTER_SSSE3)
    if (platform::UseSsse3()) {
        scatterBlendSsse3(v, n, row, isMask, a, b, o);
        return;
    }
#endif
    scatterBlendPlain(v, n, row, isMask, a, b, o, 0);
}

// Which pixels of a row are new, as bits (bit i of out[i / 64] for pixel
// i), from what scatterRun left for them; out starts as zeros.
void packRowPlain(const uint32_t* v, int32_t n, const StateWindow& row, bool isMask, uint64_t* out, int32_t from)
{
    for (int32_t i = from; i < n; ++i) {
        const bool on = isMask ? v[i] != 0 : uint64_t(uint32_t(v[i] - row.base)) >= row.width;
        out[i >> 6] |= uint64_t(on) << (i & 63);
    }
}

void packRow(const uint32_t* v, int32_t n, const StateWindow& row, bool isMask, uint64_t* out)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (platform::UseSse2()) {
        const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
        const __m128i base = _mm_set1_epi32(int32_t(row.base));
        // As in scatterBlendSsse3: d >= width as the signed d' > (width - 1)'.
        const __m128i limit = _mm_set1_epi32(int32_t(uint32_t(row.width - 1) ^ 0x80000000u));
        for (; i + 16 <= n; i += 16) {
            __m128i m[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i + 4 * k));
                m[k] = isMask ? x : _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(x, base), sign), limit);
            }
            const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
            out[i >> 6] |= uint64_t(uint32_t(_mm_movemask_epi8(bytes))) << (i & 63);
        }
    }
#endif
    packRowPlain(v, n, row, isMask, out, i);
}

// n pixels by the bits of word (bit i: pixel i from b, else from a) to
// the output at o.
void pixelsByBits(const Frame& f, uint64_t word, const uint8_t* a, const uint8_t* b, uint8_t* o, int32_t n)
{
    if (f.oBytes == 4) {
        platform::BgrPickToRgb32(a, b, word, reinterpret_cast<uint32_t*>(o), n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(o + size_t(i) * 3, ((word >> i) & 1 ? b : a) + size_t(i) * 3, 3);
}

// The call's rows from the mask of new pixels.
void scatterFromMask(const Frame& f, const ScatterMask& mask)
{
    const Region& r = mask.region;
    const int32_t x0 = int32_t(r.x0), x1 = int32_t(r.x1), n = x1 - x0;
    copyRows(f, f.a, 0, int32_t(r.y0));
    copyRows(f, f.a, int32_t(r.y1), f.H);
    const int32_t yEnd = std::min(int32_t(r.y1), f.y1);
    int32_t rowsDone = 0;
    for (int32_t y = std::max(int32_t(r.y0), f.y0); y < yEnd; ++y) {
        if (rowsDone <= y - int32_t(r.y0))
            rowsDone = mask.waitForRows(y - int32_t(r.y0) + 1);
        const size_t off = f.rowOffset(y);
        const uint8_t* a = f.a + off;
        const uint8_t* b = f.b + off;
        putPixels(f, f.outAt(y, 0), a, size_t(x0));
        putPixels(f, f.outAt(y, x1), a + size_t(x1) * 3, size_t(f.W - x1));
        const uint64_t* bits = mask.bits.data() + size_t(y - int32_t(r.y0)) * mask.words;
        for (int32_t at = 0; at < n; at += 64) {
            const int32_t count = std::min(64, n - at);
            const uint64_t all = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
            const uint64_t word = bits[size_t(at) >> 6];
            const size_t px = size_t(x0 + at);
            uint8_t* o = f.outAt(y, x0 + at);
            if (word == 0)
                putPixels(f, o, a + px * 3, size_t(count));
            else if (word == all)
                putPixels(f, o, b + px * 3, size_t(count));
            else
                pixelsByBits(f, word, a + px * 3, b + px * 3, o, count);
        }
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define LUMIVOX_SCATTER_AVX512 1
// GCC 12's AVX-512 headers start some vectors from an undefined value,
// which its own analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// The walk with AVX-512, for processors that have it.
//
// The states the draws go through do not depend on the tests: draw k of a
// row leaves the state x[k], the row's first state advanced by k, and those
// are made 128 at a time. What the tests decide is only which draw serves
// which pixel: with d hits before pixel i in its row, its first draw is
// draw i + d + 1 and, when it hits, its second is the one after.
//
// A column's first test only asks which number in 0..J-1 the draw gives
// (Random(J), the same J for every column): it fails for one window of
// them. So every draw's number is made once, as a byte, and each pixel is
// tested against sixteen draws at once, one bit per d it can stand at, four
// pixels to a vector. The chain from pixel to pixel is then left with
// picking a bit: an and and an add, two cycles a pixel. The outcome is
// exactly the draws' in the rules' order, bit for bit.

// The largest J the bytes hold.
constexpr int32_t kWideMaxJ = 255;

// s -> s * kStreamMul[k] + kStreamAdd[k] advances the generator by k draws.
constexpr size_t kStreamStep = 128; // draws made per round: eight vectors of sixteen
alignas(64) constexpr std::array<uint32_t, kStreamStep + 1> kStreamMul = [] {
    std::array<uint32_t, kStreamStep + 1> m{};
    m[0] = 1;
    for (size_t k = 1; k < m.size(); ++k)
        m[k] = m[k - 1] * kRandMul;
    return m;
}();
alignas(64) constexpr std::array<uint32_t, kStreamStep + 1> kStreamAdd = [] {
    std::array<uint32_t, kStreamStep + 1> c{};
    for (size_t k = 1; k < c.size(); ++k)
        c[k] = c[k - 1] * kRandMul + 1;
    return c;
}();

// The first tests of the region's columns, four pixels to a vector: pixel
// 4g + k hits for the number r when uint8(r - low) >= width, low and width
// being bytes 16k..16k+15 of low[g % quads] and width[g % quads]. The tests
// repeat every ph columns, so the vectors of `quads` quads (a whole number
// of such periods) and one more, repeating the first, serve any two quads
// in a row and stay in the nearest cache.
struct alignas(64) Line {
    uint8_t bytes[64];
};

struct WideColumns {
    std::vector<Line> low, width;
    size_t quads = 0;
};

WideColumns wideColumns(const Frame& f, const Region& region)
{
    // Columns: a multiple of four, and at least eight, so that a block
    // (eight columns) moves on by one period at most.
    const int32_t base = std::lcm(f.ph, 4);
    const int32_t period = (8 + base - 1) / base * base;
    const size_t lines = size_t(period / 4) + 1;
    std::vector<uint8_t> low(lines * 64), width(lines * 64);
    for (size_t i = 0; i < 4 * lines; ++i) {
        // Random(J) + residue, mod ph, is below J except for the numbers in
        // [max(0, J - residue), min(ph - residue, J)).
        const int32_t residue = int32_t((region.x0 + int64_t(i)) % f.ph);
        const int32_t lo = std::max(0, f.J - residue), hi = std::min(f.ph - residue, f.J);
        std::memset(&low[i * 16], lo < hi ? lo : 0, 16);
        std::memset(&width[i * 16], lo < hi ? hi - lo : 0, 16);
    }
    WideColumns c{std::vector<Line>(lines), std::vector<Line>(lines), size_t(period / 4)};
    std::memcpy(static_cast<void*>(c.low.data()), low.data(), low.size());
    std::memcpy(static_cast<void*>(c.width.data()), width.data(), width.size());
    return c;
}

// A row's draws as the walk reaches them: x[k] is the state after k draws
// from the row's first state, number[k] the first test's number of that
// draw (Random(J)), and bit k of tests (bytes, the bits of a byte from its
// lowest) is set when that state passes the row's second test.
struct RowStream {
    uint32_t* x;
    uint8_t* number;
    uint8_t* tests;
    uint32_t J;
    uint32_t base, width; // the second test passes when uint32(state - base) >= width
    bool never;           // or never
};

// Makes the draws k in [from, from + kStreamStep): from s when from is 0,
// else from the states kStreamStep before them.
__attribute__((target("avx512f,avx512bw"), noinline)) void makeStream(const RowStream& r, uint32_t s, size_t from)
{
    const __m512i mul = _mm512_set1_epi32(int32_t(from == 0 ? s : kStreamMul[kStreamStep]));
    const __m512i base = _mm512_set1_epi32(int32_t(r.base));
    const __m512i width = _mm512_set1_epi32(int32_t(r.width));
    const __m512i J = _mm512_set1_epi32(int32_t(r.J));
    for (size_t v = 0; v < kStreamStep / 16; ++v) {
        // From s: s * a^k + c_k; from the state 128 draws back: t * a^128 + c_128.
        const __m512i add = from == 0 ? _mm512_load_si512(static_cast<const void*>(kStreamAdd.data() + 16 * v))
                                      : _mm512_set1_epi32(int32_t(kStreamAdd[kStreamStep]));
        const __m512i factor = from == 0
                                   ? _mm512_load_si512(static_cast<const void*>(kStreamMul.data() + 16 * v))
                                   : _mm512_load_si512(static_cast<const void*>(r.x + from - kStreamStep + 16 * v));
        const __m512i state = _mm512_add_epi32(_mm512_mullo_epi32(mul, factor), add);
        const size_t k = from + 16 * v;
        _mm512_store_si512(static_cast<void*>(r.x + k), state);
        // Random(J): the upper half of state * J, from the even and the odd
        // lanes' 64-bit products.
        const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(state, J), 32);
        const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(state, 32), J);
        const __m512i number = _mm512_mask_blend_epi32(0xAAAA, even, odd);
        _mm_store_si128(reinterpret_cast<__m128i*>(r.number + k), _mm512_cvtepi32_epi8(number));
        const __mmask16 pass =
            r.never ? 0 : _mm512_cmp_epu32_mask(_mm512_sub_epi32(state, base), width, _MM_CMPINT_NLT);
        std::memcpy(r.tests + k / 8, &pass, 2);
    }
}

__attribute__((target("avx512f"))) inline __m512i line(const Line& l)
{
    return _mm512_load_si512(static_cast<const void*>(l.bytes));
}

// What a row's chain leaves for the new pixels to be picked out after it:
// per pixel (in whole vectors of sixteen, the rest zero) the bit of the d
// it stood at when that is a hit, else 0; per block of eight, its second
// tests from the block's first d on.
struct RowScratch {
    std::vector<uint32_t> hit;
    std::vector<uint32_t> second;
    explicit RowScratch(int32_t n) : hit(size_t(n + 15) / 16 * 16, 0), second(hit.size() / 8, 0) {}
};

// One row of n pixels from the draws of r, made from s as the walk reaches
// them: sets bit i of out ((n + 63) / 64 words) when pixel i is new, and
// returns the draws the row takes.
//
// Each pixel is tested at sixteen d, counted from the d at the start of the
// block of eight before its own (anchor): d grows by at most one a pixel,
// so they reach every d the pixel can have, and the block's tests are made
// while the chain is still a block behind.
// (The chain's eight stores stay eight stores: packed into one vector they
// would wait for the whole block.)
__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2"), optimize("no-tree-slp-vectorize"))) uint32_t
scatterRowAvx512(const RowStream& r, uint32_t s, const WideColumns& c, RowScratch& scratch, int32_t n,
                 uint64_t* out)
{
    // Pixel k of a block takes the sixteen numbers from k on, four to a
    // vector.
    alignas(64) static constexpr std::array<std::array<uint8_t, 64>, 2> kSpread = [] {
        std::array<std::array<uint8_t, 64>, 2> t{};
        for (size_t v = 0; v < 2; ++v)
            for (size_t l = 0; l < 64; ++l)
                t[v][l] = uint8_t(4 * v + l / 16 + l % 16);
        return t;
    }();
    const __m512i spread[2] = {_mm512_load_si512(static_cast<const void*>(kSpread[0].data())),
                               _mm512_load_si512(static_cast<const void*>(kSpread[1].data()))};
    // In locals, out of reach of the stores through vector and mask types,
    // which may alias anything.
    const uint8_t* const tests = r.tests;
    const uint8_t* const number = r.number;
    const Line* const low = c.low.data();
    const Line* const width = c.width.data();
    const size_t quads = c.quads;
    uint32_t* const secondOf = scratch.second.data();
    uint32_t* const hitOf = scratch.hit.data();
    size_t made = 0;     // the draws made so far
    uint32_t anchor = 0; // the block's anchor
    uint32_t at = 1;     // bit d - anchor: where the chain stands
    size_t quad = 0;     // the block's first four columns, within the vectors' period
    for (int32_t group = 0; group < n; group += 64) {
        // The blocks up to group + 64 read numbers up to group + anchor +
        // 176 and second tests up to 64 bits beyond group + anchor + 114.
        for (; made < size_t(group) + anchor + 192; made += kStreamStep)
            makeStream(r, s, made);
        const int32_t end = std::min(n, group + 64);
        for (int32_t i0 = group; i0 < end; i0 += 8) {
            const size_t pos = size_t(i0) + anchor + 2;
            uint64_t second;
            std::memcpy(&second, tests + pos / 8, 8);
            secondOf[size_t(i0) / 8] = uint32_t(second >> (pos % 8));
            const __m512i numbers = _mm512_loadu_si512(static_cast<const void*>(number + size_t(i0) + anchor + 1));
            alignas(8) uint16_t hits[8];
#pragma GCC unroll 2
            for (size_t v = 0; v < 2; ++v)
                _store_mask64(reinterpret_cast<__mmask64*>(hits + 4 * v),
                              _mm512_cmp_epu8_mask(_mm512_sub_epi8(_mm512_permutexvar_epi8(spread[v], numbers),
                                                                   line(low[quad + v])),
                                                   line(width[quad + v]), _MM_CMPINT_NLT));
            if (i0 + 8 > n) // the columns beyond the row's end take no part
                for (int32_t j = n - i0; j < 8; ++j)
                    hits[j] = 0;
            quad = quad + 2 >= quads ? quad + 2 - quads : quad + 2;
            // The next block counts from where this one starts.
            const uint32_t shift = _tzcnt_u32(at);
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j) {
                // A hit moves the bit on by one.
                const uint32_t hit = at & hits[j];
                hitOf[i0 + j] = hit;
                at += hit;
            }
            at >>= shift;
            anchor += shift;
        }
    }
    // Pixel i is new when it hit and the draw after its first passes the
    // row's second test: for the pixel j of a block, the bit it stood at of
    // bits j..j+15 of the block's second tests.
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i blocks = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    uint16_t* bits = reinterpret_cast<uint16_t*>(out);
    for (size_t i = 0; i < size_t(n); i += 16) {
        const __m512i hit = _mm512_loadu_si512(static_cast<const void*>(hitOf + i));
        const __m512i twoBlocks = _mm512_set1_epi64(
            int64_t(uint64_t(scratch.second[i / 8]) | uint64_t(scratch.second[i / 8 + 1]) << 32));
        const __m512i passes = _mm512_srlv_epi32(_mm512_permutexvar_epi32(blocks, twoBlocks), lanes);
        const __mmask16 isNew = _mm512_test_epi32_mask(hit, passes);
        std::memcpy(bits + i / 16, &isNew, 2);
    }
    return uint32_t(n) + anchor + uint32_t(_tzcnt_u32(at));
}

#pragma GCC diagnostic pop

// n pixels of a row (3 bytes each) from b where bit i of bits is set, else
// from a, to o.
__attribute__((target("avx512f,avx512bw,bmi2"))) void blendByBitsAvx512(const uint64_t* bits, int32_t n,
                                                                       const uint8_t* a, const uint8_t* b,
                                                                       uint8_t* o)
{
    const __mmask64 bytes = (uint64_t(1) << 48) - 1;
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Sixteen pixels' bits, each spread over its three bytes.
        const uint64_t word = (bits[i >> 6] >> (i & 63)) & 0xFFFF;
        const __mmask64 take = _pdep_u64(word, 0x249249249249ull) * 7;
        const size_t at = size_t(i) * 3;
        const __m512i va = _mm512_maskz_loadu_epi8(bytes, a + at);
        const __m512i vb = _mm512_maskz_loadu_epi8(bytes, b + at);
        _mm512_mask_storeu_epi8(o + at, bytes, _mm512_mask_blend_epi8(take, va, vb));
    }
    for (; i < n; ++i)
        std::memcpy(o + size_t(i) * 3, ((bits[i >> 6] >> (i & 63)) & 1 ? b : a) + size_t(i) * 3, 3);
}
#endif

// The first tests of a region's columns, and whether any of them can hit.
std::vector<ColumnTest> regionColumns(const Frame& f, const Region& region, bool& anyColumn)
{
    const int32_t x0 = int32_t(region.x0), x1 = int32_t(region.x1);
    std::vector<ColumnTest> columns(size_t(std::max(x1 - x0, 0)));
    anyColumn = false;
    for (int32_t x = x0; x < x1; ++x) {
        const StateWindow w = failWindow(f.J, f.ph, x % f.ph);
        columns[size_t(x - x0)] = columnTest(w);
        anyColumn = anyColumn || w.width != (uint64_t(1) << 32);
    }
    return columns;
}

// How the second tests of row y come out, and its window of failing states.
RowTest rowTestOf(const Frame& f, int32_t y, StateWindow& row)
{
    row = failWindow(f.K, f.pw, y % f.pw);
    if (row.width == uint64_t(1) << 32)
        return RowTest::Never;
    return row.width == 0 ? RowTest::Always : RowTest::Drawn;
}

// The draws of one frame over a region, in the rules' order, from seed;
// returns the state they leave. For every row of the region, bottom first,
// rowDone(y, test, decided, row) is told how the row's second tests come
// out (row: the row's window of failing states) and, unless they never
// pass, what decides each pixel of the region's columns (see scatterRun).
template <typename RowDone>
uint32_t walkScatter(const Frame& f, const Region& region, uint32_t seed, RowDone&& rowDone)
{
    const int32_t x0 = int32_t(region.x0), x1 = int32_t(region.x1);
    const int32_t y0 = int32_t(region.y0), y1 = int32_t(region.y1);
    bool anyColumn = false;
    const std::vector<ColumnTest> columns = regionColumns(f, region, anyColumn);
    if (!anyColumn || x1 == x0) {
        // No first test holds: one draw per pixel of the region, nothing new.
        for (int32_t y = y0; y < y1; ++y)
            rowDone(y, RowTest::Never, nullptr, StateWindow{});
        return advance(seed, uint64_t(x1 - x0) * uint64_t(y1 - y0));
    }
    // The region's columns as runs, and the jumps over the longest run of
    // columns whose first test never holds.
    std::vector<ColumnRun> runs;
    int32_t longest = 0;
    for (int32_t i = 0; i < x1 - x0; ++i) {
        const bool drawn = columns[size_t(i)].width != (uint64_t(1) << 32);
        if (!runs.empty() && runs.back().drawn == drawn)
            ++runs.back().length;
        else
            runs.push_back({i, 1, drawn});
        if (!drawn)
            longest = std::max(longest, runs.back().length);
    }
    std::vector<Jump> jumps(size_t(longest) + 1);
    jumps[0] = {1, 0};
    for (size_t n = 1; n < jumps.size(); ++n)
        jumps[n] = {jumps[n - 1].mul * kRandMul, jumps[n - 1].add * kRandMul + 1};

    std::vector<uint32_t> decided(size_t(x1 - x0));
    for (int32_t y = y0; y < y1; ++y) {
        StateWindow row;
        const RowTest test = rowTestOf(f, y, row);
        if (test == RowTest::Never)
            seed = scatterRow<RowTest::Never>(seed, runs, columns.data(), jumps, row.base, decided.data());
        else if (test == RowTest::Always)
            seed = scatterRow<RowTest::Always>(seed, runs, columns.data(), jumps, row.base, decided.data());
        else
            seed = scatterRow<RowTest::Drawn>(seed, runs, columns.data(), jumps, row.base, decided.data());
        rowDone(y, test, decided.data(), row);
    }
    return seed;
}

// The same walk, telling rowBits(y, test, bits) for every row which of the
// region's pixels are new: bit i - x0 of bits[(i - x0) / 64] for column i.
template <typename RowBits>
uint32_t walkScatterBits(const Frame& f, const Region& region, uint32_t seed, RowBits&& rowBits)
{
    const int32_t n = int32_t(region.x1 - region.x0);
    std::vector<uint64_t> bits(size_t(std::max(n, 0) + 63) / 64);
#if defined(LUMIVOX_SCATTER_AVX512)
    bool anyColumn = false;
    const std::vector<ColumnTest> columns = regionColumns(f, region, anyColumn);
    // The wide walk costs the same for every column; the narrow one passes
    // over the columns whose first test never holds at almost no cost,
    // which wins while more than two in five are such (early in the
    // transition). The numbers of the first test are bytes: J up to 255.
    const auto drawn = std::count_if(columns.begin(), columns.end(),
                                     [](const ColumnTest& c) { return c.width != uint64_t(1) << 32; });
    if (anyColumn && 5 * drawn >= 3 * int64_t(n) && f.J <= kWideMaxJ && platform::UseAvx512()) {
        const WideColumns wide = wideColumns(f, region);
        // Each pixel takes at most two draws; the reads reach up to 32
        // bytes beyond, the second tests' words 64 bits more.
        const size_t count = (size_t(2 * n) + 192 + kStreamStep - 1) / kStreamStep * kStreamStep + kStreamStep;
        std::vector<Line> states(count / 16), numbers(count / 64 + 1);
        std::vector<uint8_t> tests(count / 8 + 8);
        RowScratch scratch(n);
        for (int32_t y = int32_t(region.y0); y < int32_t(region.y1); ++y) {
            StateWindow row;
            const RowTest test = rowTestOf(f, y, row);
            uint32_t* x = reinterpret_cast<uint32_t*>(states.data());
            const RowStream stream{x,        reinterpret_cast<uint8_t*>(numbers.data()),
                                   tests.data(), uint32_t(f.J),
                                   row.base, uint32_t(row.width),
                                   test == RowTest::Never};
            seed = x[scatterRowAvx512(stream, seed, wide, scratch, n, bits.data())];
            rowBits(y, test, bits.data());
        }
        return seed;
    }
#endif
    return walkScatter(f, region, seed, [&](int32_t y, RowTest test, const uint32_t* decided, const StateWindow& row) {
        std::fill(bits.begin(), bits.end(), 0);
        if (test != RowTest::Never)
            packRow(decided, n, row, test == RowTest::Always, bits.data());
        rowBits(y, test, bits.data());
    });
}

// Drawing as it goes, into an output like the pictures (dofx).
void fxScatter(const Frame& f, const Region& region)
{
    if (!hasGrid(f)) {
        fxNone(f);
        return;
    }
    if (f.scatter) {
        scatterFromMask(f, *f.scatter);
        return;
    }
    const int32_t x0 = int32_t(region.x0), x1 = int32_t(region.x1);
    copyRows(f, f.a, 0, int32_t(region.y0));
    copyRows(f, f.a, int32_t(region.y1), f.H);
    auto outside = [&](int32_t y) {
        const size_t off = f.rowOffset(y);
        uint8_t* o = f.outRow(y);
        std::memcpy(o, f.a + off, size_t(x0) * 3);
        std::memcpy(o + size_t(x1) * 3, f.a + off + size_t(x1) * 3, size_t(f.W - x1) * 3);
    };
#if defined(LUMIVOX_SCATTER_AVX512)
    if (platform::UseAvx512()) {
        *f.seed = walkScatterBits(f, region, *f.seed, [&](int32_t y, RowTest test, const uint64_t* bits) {
            if (test == RowTest::Never) {
                copyRows(f, f.a, y, y + 1);
                return;
            }
            outside(y);
            const size_t at = f.rowOffset(y) + size_t(x0) * 3;
            blendByBitsAvx512(bits, x1 - x0, f.a + at, f.b + at, f.outRow(y) + size_t(x0) * 3);
        });
        return;
    }
#endif
    *f.seed = walkScatter(f, region, *f.seed,
                          [&](int32_t y, RowTest test, const uint32_t* decided, const StateWindow& row) {
                              if (test == RowTest::Never) {
                                  copyRows(f, f.a, y, y + 1);
                                  return;
                              }
                              outside(y);
                              const size_t off = f.rowOffset(y);
                              const size_t at = size_t(x0) * 3;
                              scatterBlend(decided, x1 - x0, row, test == RowTest::Always, f.a + off + at,
                                           f.b + off + at, f.outRow(y) + at);
                          });
}

void fxScatterCorner(const Frame& f, int32_t corner)
{
    if (!hasGrid(f)) {
        fxNone(f);
        return;
    }
    fxScatter(f, cornerRegion(f, corner));
}

} // namespace

bool scatterRegion(const Frame& f, int32_t effect, Region& region)
{
    if (!hasGrid(f))
        return false;
    if (effect == 21)
        region = wholeSurface(f);
    else if (effect >= 26 && effect <= 29)
        region = cornerRegion(f, effect - 26);
    else
        return false;
    return true;
}

bool planScatter(const Frame& f, int32_t effect, ScatterMask& mask)
{
    if (!scatterRegion(f, effect, mask.region))
        return false;
    const Region& r = mask.region;
    mask.words = size_t(r.x1 - r.x0 + 63) / 64;
    mask.bits.assign(mask.words * size_t(r.y1 - r.y0), 0);
    mask.rowsDone.store(0, std::memory_order_relaxed);
    return true;
}

// The rows the walk makes between two wake-ups of the bands waiting for
// them.
constexpr int32_t kRowsPerWake = 16;

uint32_t drawScatter(const Frame& f, uint32_t seed, ScatterMask& mask, const std::atomic<bool>* stop)
{
    const Region& r = mask.region;
    // Whoever waits for rows is let go however the walk ends.
    struct Release {
        ScatterMask& mask;
        ~Release()
        {
            mask.rowsDone.store(int32_t(mask.region.y1 - mask.region.y0), std::memory_order_release);
            mask.rowsDone.notify_all();
        }
    } release{mask};
    return walkScatterBits(f, r, seed, [&](int32_t y, RowTest test, const uint64_t* bits) {
        if (test != RowTest::Never)
            std::memcpy(mask.bits.data() + size_t(y - r.y0) * mask.words, bits, mask.words * 8);
        const int32_t done = int32_t(y - r.y0 + 1);
        mask.rowsDone.store(done, std::memory_order_release);
        // Waking a thread costs the walk a call into the system: a band
        // that has caught up sleeps until a batch of rows is ready (the
        // last ones come with the release).
        if (done % kRowsPerWake == 0)
            mask.rowsDone.notify_all();
        if (stop && stop->load(std::memory_order_relaxed))
            throw ScatterStopped{};
    });
}

void fxScatterAll(const Frame& f) { fxScatter(f, wholeSurface(f)); }

void fxScatterTopLeft(const Frame& f) { fxScatterCorner(f, 0); }
void fxScatterTopRight(const Frame& f) { fxScatterCorner(f, 1); }
void fxScatterBottomLeft(const Frame& f) { fxScatterCorner(f, 2); }
void fxScatterBottomRight(const Frame& f) { fxScatterCorner(f, 3); }

} // namespace show::transition
