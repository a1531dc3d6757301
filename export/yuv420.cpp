#include "export/yuv420.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVOX_YUV_AVX2 1
#endif

namespace exports {

namespace {

// The BT.709 weights scaled to the limited range, in 1/16384: luma
// 219/255 of (0.2126, 0.7152, 0.0722), colour 224/255 of the difference
// weights. Each row of colour weights adds up to 0, so grey has colour 128.
constexpr int kYR = 2991, kYG = 10064, kYB = 1016;
constexpr int kUR = -1649, kUG = -5547, kUB = 7196;
constexpr int kVR = 7196, kVG = -6536, kVB = -660;
// Luma: 16 plus rounding, in the same scale. Colour works on sums of four
// pixels, so it is scaled by 4 more.
constexpr int kYAdd = (16 << 14) + (1 << 13);
constexpr int kCAdd = (128 << 16) + (1 << 15);

inline uint8_t lumaOf(const uint8_t* p)
{
    return uint8_t((kYR * p[2] + kYG * p[1] + kYB * p[0] + kYAdd) >> 14);
}

// Pixels from..width-1 of a pair of rows.
void plainRows(const uint8_t* r0, const uint8_t* r1, int from, int width, uint8_t* y0, uint8_t* y1, uint8_t* u,
               uint8_t* v)
{
    for (int i = from; i < width; i += 2) {
        const uint8_t* a = r0 + 3 * i;
        const uint8_t* b = r1 + 3 * i;
        y0[i] = lumaOf(a);
        y0[i + 1] = lumaOf(a + 3);
        y1[i] = lumaOf(b);
        y1[i + 1] = lumaOf(b + 3);
        const int blue = a[0] + a[3] + b[0] + b[3];
        const int green = a[1] + a[4] + b[1] + b[4];
        const int red = a[2] + a[5] + b[2] + b[5];
        u[i / 2] = uint8_t((kUR * red + kUG * green + kUB * blue + kCAdd) >> 16);
        v[i / 2] = uint8_t((kVR * red + kVG * green + kVB * blue + kCAdd) >> 16);
    }
}

#ifdef LUMIVOX_YUV_AVX2

// Eight pixels from p as two vectors of 16-bit words: (blue, green) and
// (red, 0) per pixel, four pixels in each 128-bit half. Reads 28 bytes.
__attribute__((target("avx2"))) inline void loadEight(const uint8_t* p, __m256i& bg, __m256i& r0)
{
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i pickBg =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3, -1, 4, -1, 6,
                         -1, 7, -1, 9, -1, 10, -1);
    const __m256i pickR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1,
                                           -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    bg = _mm256_shuffle_epi8(bytes, pickBg);
    r0 = _mm256_shuffle_epi8(bytes, pickR);
}

// Weighted sums per pixel as 32-bit values.
__attribute__((target("avx2"))) inline __m256i weigh(__m256i bg, __m256i r0, __m256i wBg, __m256i wR)
{
    return _mm256_add_epi32(_mm256_madd_epi16(bg, wBg), _mm256_madd_epi16(r0, wR));
}

// Sixteen luma values of 32 bits (pixels 0..7 in a, 8..15 in b, four per
// half) to bytes in order.
__attribute__((target("avx2"))) inline void storeLuma(__m256i a, __m256i b, uint8_t* out)
{
    const __m256i add = _mm256_set1_epi32(kYAdd);
    a = _mm256_srai_epi32(_mm256_add_epi32(a, add), 14);
    b = _mm256_srai_epi32(_mm256_add_epi32(b, add), 14);
    // Words: 0-3, 8-11 | 4-7, 12-15; put in order.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, _mm256_setzero_si256()), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// Eight colour values from the per-pixel sums of a (pixels 0..7) and b
// (8..15) of both rows: neighbours added, scaled, to bytes in order.
__attribute__((target("avx2"))) inline void storeColour(__m256i a, __m256i b, uint8_t* out)
{
    // Blocks 0, 1, 4, 5 | 2, 3, 6, 7.
    __m256i blocks = _mm256_hadd_epi32(a, b);
    blocks = _mm256_srai_epi32(_mm256_add_epi32(blocks, _mm256_set1_epi32(kCAdd)), 16);
    blocks = _mm256_permutevar8x32_epi32(blocks, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(blocks, _mm256_setzero_si256()), 0xD8);
    const __m256i bytes = _mm256_packus_epi16(words, _mm256_setzero_si256());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// Sixteen pixels at a time while the loads stay inside the rows; answers
// where the plain code goes on.
__attribute__((target("avx2"))) int wideRows(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* y0,
                                             uint8_t* y1, uint8_t* u, uint8_t* v)
{
    const __m256i yBg = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(kYB)) | uint32_t(kYG) << 16));
    const __m256i yR = _mm256_set1_epi32(kYR);
    const __m256i uBg = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(kUB)) | uint32_t(uint16_t(kUG)) << 16));
    const __m256i uR = _mm256_set1_epi32(int32_t(uint16_t(kUR)));
    const __m256i vBg = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(kVB)) | uint32_t(uint16_t(kVG)) << 16));
    const __m256i vR = _mm256_set1_epi32(int32_t(uint16_t(kVR)));
    int i = 0;
    // The last load of a step reads 4 bytes beyond its 16 pixels.
    for (; i + 18 <= width; i += 16) {
        __m256i bg0a, r0a, bg0b, r0b, bg1a, r1a, bg1b, r1b;
        loadEight(r0 + 3 * i, bg0a, r0a);
        loadEight(r0 + 3 * i + 24, bg0b, r0b);
        loadEight(r1 + 3 * i, bg1a, r1a);
        loadEight(r1 + 3 * i + 24, bg1b, r1b);
        storeLuma(weigh(bg0a, r0a, yBg, yR), weigh(bg0b, r0b, yBg, yR), y0 + i);
        storeLuma(weigh(bg1a, r1a, yBg, yR), weigh(bg1b, r1b, yBg, yR), y1 + i);
        const __m256i bgA = _mm256_add_epi16(bg0a, bg1a), rA = _mm256_add_epi16(r0a, r1a);
        const __m256i bgB = _mm256_add_epi16(bg0b, bg1b), rB = _mm256_add_epi16(r0b, r1b);
        storeColour(weigh(bgA, rA, uBg, uR), weigh(bgB, rB, uBg, uR), u + i / 2);
        storeColour(weigh(bgA, rA, vBg, vR), weigh(bgB, rB, vBg, vR), v + i / 2);
    }
    return i;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

void convert(const uint8_t* top, ptrdiff_t stride, int width, int height, const Yuv420Planes& out, bool wide)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t* r0 = top + row * stride;
        const uint8_t* r1 = r0 + stride;
        uint8_t* y0 = out.Y + row * out.YStride;
        uint8_t* y1 = y0 + out.YStride;
        uint8_t* u = out.U + (row / 2) * out.ColourStride;
        uint8_t* v = out.V + (row / 2) * out.ColourStride;
        int from = 0;
#ifdef LUMIVOX_YUV_AVX2
        if (wide)
            from = wideRows(r0, r1, width & ~1, y0, y1, u, v);
#else
        (void)wide;
#endif
        plainRows(r0, r1, from, width & ~1, y0, y1, u, v);
    }
}

} // namespace

void BgrToYuv420(const uint8_t* top, ptrdiff_t stride, int width, int height, const Yuv420Planes& out)
{
#ifdef LUMIVOX_YUV_AVX2
    convert(top, stride, width, height, out, hasAvx2());
#else
    convert(top, stride, width, height, out, false);
#endif
}

void BgrToYuv420Plain(const uint8_t* top, ptrdiff_t stride, int width, int height, const Yuv420Planes& out)
{
    convert(top, stride, width, height, out, false);
}

} // namespace exports
