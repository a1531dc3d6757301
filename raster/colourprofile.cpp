/*
 * Converts decoded pictures to sRGB with lcms2, and tells whether a profile already is sRGB.
 * openRgbProfile screens a profile and describesSrgb compares it with lcms's built-in sRGB. Only
 * when the two differ is a BGR-to-BGR transform built. That transform runs over the pixel rows of
 * a 24-bit picture, shared among threads on large pictures, or over the colour table of a palette
 * picture. Profiles and transforms are owned by unique_ptr wrappers, so every early return closes
 * what was opened.
 */
#include "raster/colourprofile.h"

#include "raster/rasterio.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace raster {

namespace {
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// lcms reports broken profiles through this handler; a profile we cannot
// use simply leaves the colours as they are, so nothing is printed.
void quietErrors(cmsContext, cmsUInt32Number, const char*) {}

Profile openRgbProfile(Bytes icc)
{
    // The handler is installed once, the first time any profile is opened. A function-local static
    // initialiser runs only once, even when threads race to it.
    static const bool quiet = [] {
        cmsSetLogErrorHandler(quietErrors);
        return true;
    }();
    (void)quiet;
    // 132 bytes is the 128-byte ICC header plus its tag count, the least a profile can hold.
    // Anything above 64 MiB is refused before lcms parses it.
    if (icc.size() < 132 || icc.size() > (std::size_t(64) << 20))
        return {};
    Profile profile(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData)
        return {};
    const cmsProfileClassSignature cls = cmsGetDeviceClass(profile.get());
    // Device-link, abstract and named-colour profiles fall outside these four classes and are
    // refused, even when their colour space is RGB.
    if (cls != cmsSigDisplayClass && cls != cmsSigInputClass && cls != cmsSigColorSpaceClass
        && cls != cmsSigOutputClass)
        return {};
    return profile;
}

bool near(const cmsCIEXYZ* a, const cmsCIEXYZ* b)
{
    // A tag missing on either side counts as a difference. Each XYZ component may differ by less
    // than 0.002.
    return a && b && std::abs(a->X - b->X) < 0.002 && std::abs(a->Y - b->Y) < 0.002
        && std::abs(a->Z - b->Z) < 0.002;
}

bool sameCurve(const cmsToneCurve* a, const cmsToneCurve* b)
{
    if (!a || !b)
        return false;
    // The curves are sampled at 65 evenly spaced inputs from 0 to 1. A gap above half an 8-bit
    // step at any sample means they differ.
    for (int i = 0; i <= 64; ++i) {
        const float x = float(i) / 64.0f;
        if (std::abs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > 0.5f / 255.0f)
            return false;
    }
    return true;
}

bool describesSrgb(void* profile)
{
    // Built on first use and kept for the life of the program, so repeated checks do not rebuild
    // it.
    static Profile srgb(cmsCreate_sRGBProfile());
    const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                                         cmsSigMediaWhitePointTag};
    for (cmsTagSignature tag : colorants) {
        if (!near(static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag)),
                  static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tag))))
            return false;
    }
    const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (cmsTagSignature tag : curves) {
        if (!sameCurve(static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag)),
                       static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), tag))))
            return false;
    }
    return true;
}

// The transform from the profile to sRGB, on blue-green-red bytes.
Transform toSrgb(void* profile)
{
    Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        return {};
    // No cache: the transform is shared by the threads below.
    return Transform(cmsCreateTransform(profile, TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                        cmsFLAGS_NOCACHE));
}
} // namespace

// A profile that cannot be opened, is not RGB, or is of another class counts as not sRGB.
bool IsSrgbProfile(Bytes iccProfile)
{
    Profile profile = openRgbProfile(iccProfile);
    return profile && describesSrgb(profile.get());
}

bool ConvertToSrgb(TDibRecord& dib, Bytes iccProfile)
{
    if (!dib.Bits || iccProfile.empty())
        return false;
    Profile profile = openRgbProfile(iccProfile);
    if (!profile || describesSrgb(profile.get()))
        return false;
    Transform transform = toSrgb(profile.get());
    if (!transform)
        return false;

    const int32_t width = DibWidth(dib);
    const int32_t height = DibHeight(dib);
    const int32_t bitCount = DibBitCount(dib);
    if (bitCount == 24) {
        // Rows are independent: a few threads share them on a big photo.
        const int threads = height * int64_t(width) >= 2'000'000
            ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u))
            : 1;
        // Converts rows first up to, but not including, last, in place. The stride lets lcms skip
        // the padding at the end of each row.
        auto run = [&](int32_t first, int32_t last) {
            uint8_t* rows = dib.Bits + std::size_t(first) * std::size_t(dib.BytesPerRow);
            cmsDoTransformLineStride(transform.get(), rows, rows, cmsUInt32Number(width),
                                     cmsUInt32Number(last - first), cmsUInt32Number(dib.BytesPerRow),
                                     cmsUInt32Number(dib.BytesPerRow), 0, 0);
        };
        // Example: a 1000 by 3000 picture has 3,000,000 pixels, over the 2,000,000 threshold. With
        // 8 or more cores, threads is 8 and step is 375. Seven workers take rows 375 to 3000, and
        // this thread takes rows 0 to 375.
        const int32_t step = (height + threads - 1) / threads;
        std::vector<std::thread> workers;
        for (int32_t first = step; first < height; first += step) {
            const int32_t last = std::min(height, first + step);
            try {
                workers.emplace_back(run, first, last);
            } catch (...) {
                run(first, last); // no thread to be had: done here
            }
        }
        run(0, std::min(height, step));
        // Every worker is joined before returning, because each uses the picture, the transform
        // and the lambda, all captured by reference.
        for (auto& w : workers)
            w.join();
        return true;
    }

    // The table is copied into packed BGR triples so that the same BGR transform serves it. It is
    // converted in one call and written back entry by entry, and refreshPalette runs once at the
    // end.
    const int32_t entries = std::min<int32_t>(DibColorCount(dib), 256);
    RGBQUAD* colours = DibColors(dib);
    std::vector<uint8_t> bgr(std::size_t(entries) * 3);
    for (int32_t i = 0; i < entries; ++i) {
        bgr[3 * i] = colours[i].rgbBlue;
        bgr[3 * i + 1] = colours[i].rgbGreen;
        bgr[3 * i + 2] = colours[i].rgbRed;
    }
    cmsDoTransform(transform.get(), bgr.data(), bgr.data(), cmsUInt32Number(entries));
    for (int32_t i = 0; i < entries; ++i)
        setPaletteEntry(dib, i, bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]);
    refreshPalette(dib);
    return true;
}

} // namespace raster
