#include "export/yuv420.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using exports::Yuv420Planes;

namespace {

// The three planes of a converted picture, each row padded with a marker
// byte that must stay untouched.
struct Planes {
    int width, height;
    ptrdiff_t yStride, cStride;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w), height(h), yStride(w + 7), cStride(w / 2 + 5), y(size_t(yStride * h), 0xA5),
          u(size_t(cStride * (h / 2)), 0xA5), v(size_t(cStride * (h / 2)), 0xA5)
    {
    }
    Yuv420Planes view()
    {
        Yuv420Planes p;
        p.Y = y.data();
        p.YStride = yStride;
        p.U = u.data();
        p.V = v.data();
        p.ColourStride = cStride;
        return p;
    }
};

// A bottom-up picture as a DIB holds it: rows of width * 3 bytes padded to
// 4, the top row last.
std::vector<uint8_t> randomDib(int width, int height, uint32_t seed, ptrdiff_t& stride)
{
    stride = (ptrdiff_t(width) * 3 + 3) & ~ptrdiff_t(3);
    std::vector<uint8_t> dib(size_t(stride * height));
    std::mt19937 random(seed);
    for (uint8_t& b : dib)
        b = uint8_t(random());
    return dib;
}

} // namespace

// The wide instructions give the bytes of the plain code at every width,
// also where a row ends within a step of sixteen, and write nothing beside
// the planes.
TEST(Yuv420, TheWideConversionGivesThePlainBytes)
{
    for (const int width : {2, 16, 18, 34, 36, 50, 640, 1918, 1920}) {
        SCOPED_TRACE(width);
        const int height = 6;
        ptrdiff_t stride = 0;
        const std::vector<uint8_t> dib = randomDib(width, height, uint32_t(width), stride);
        const uint8_t* top = dib.data() + (height - 1) * stride;
        Planes wide(width, height), plain(width, height);
        exports::BgrToYuv420(top, -stride, width, height, wide.view());
        exports::BgrToYuv420Plain(top, -stride, width, height, plain.view());
        EXPECT_EQ(wide.y, plain.y);
        EXPECT_EQ(wide.u, plain.u);
        EXPECT_EQ(wide.v, plain.v);
        for (int r = 0; r < height; ++r)
            for (ptrdiff_t x = width; x < wide.yStride; ++x)
                ASSERT_EQ(wide.y[size_t(r * wide.yStride + x)], 0xA5);
        for (int r = 0; r < height / 2; ++r)
            for (ptrdiff_t x = width / 2; x < wide.cStride; ++x) {
                ASSERT_EQ(wide.u[size_t(r * wide.cStride + x)], 0xA5);
                ASSERT_EQ(wide.v[size_t(r * wide.cStride + x)], 0xA5);
            }
        // The top row of the picture is the first luma row.
        EXPECT_NE(wide.y[0], 0xA5);
    }
}

// Against BT.709 in the limited range, computed in floating point: every
// luma value within half a step (plus rounding), the colour of each block
// from the average of its four pixels.
TEST(Yuv420, TheValuesAreBt709InTheLimitedRange)
{
    struct Case {
        uint8_t b, g, r;
        int y, u, v; // exact where given (-1: only the formula)
    };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {0, 0, 255, 63, 102, 240},   {0, 255, 0, 173, 42, 26},       {255, 0, 0, 32, 240, 118},
        {30, 140, 200, -1, -1, -1},  {250, 5, 90, -1, -1, -1},
    };
    const int width = 32, height = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        std::vector<uint8_t> rows(size_t(width * 3 * height));
        for (size_t i = 0; i < rows.size(); i += 3) {
            rows[i] = c.b;
            rows[i + 1] = c.g;
            rows[i + 2] = c.r;
        }
        Planes out(width, height);
        exports::BgrToYuv420(rows.data(), width * 3, width, height, out.view());
        const double yf = 16 + 219 * (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255;
        const double luma = (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
        const double uf = 128 + 224 * (c.b - luma) / 1.8556 / 255;
        const double vf = 128 + 224 * (c.r - luma) / 1.5748 / 255;
        for (int x = 0; x < width; ++x)
            ASSERT_LE(std::abs(out.y[size_t(x)] - yf), 0.51) << x;
        EXPECT_LE(std::abs(out.u[0] - uf), 0.51);
        EXPECT_LE(std::abs(out.v[0] - vf), 0.51);
        if (c.y >= 0) {
            EXPECT_EQ(out.y[0], c.y);
            EXPECT_EQ(out.u[0], c.u);
            EXPECT_EQ(out.v[0], c.v);
        }
    }
    // A block of four different pixels takes their average colour; luma
    // stays per pixel.
    const uint8_t block[2][6] = {{0, 0, 255, 255, 255, 255}, {0, 0, 0, 255, 0, 0}};
    std::vector<uint8_t> rows(size_t(width * 3 * height), 0);
    std::copy(block[0], block[0] + 6, rows.begin());
    std::copy(block[1], block[1] + 6, rows.begin() + width * 3);
    Planes out(width, height);
    exports::BgrToYuv420(rows.data(), width * 3, width, height, out.view());
    EXPECT_EQ(out.y[0], 63);                        // red
    EXPECT_EQ(out.y[1], 235);                       // white
    EXPECT_EQ(out.y[size_t(out.yStride)], 16);      // black
    EXPECT_EQ(out.y[size_t(out.yStride) + 1], 32);  // blue
    const double r = 510 / 4.0, g = 255 / 4.0, b = 510 / 4.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    EXPECT_LE(std::abs(out.u[0] - (128 + 224 * (b - luma) / 1.8556 / 255)), 0.51);
    EXPECT_LE(std::abs(out.v[0] - (128 + 224 * (r - luma) / 1.5748 / 255)), 0.51);
}
