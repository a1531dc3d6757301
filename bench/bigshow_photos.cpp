// Makes photo-like JPEG files for the big-show benchmark (scripts/bench-bigshow):
//
//   bigshow_photos FOLDER COUNT WIDTH HEIGHT [QUALITY] [THREADS]
//
// writes FOLDER/p0000.jpg .. p<COUNT-1>.jpg, each different from every other
// (its pixels follow from its number alone), on THREADS threads (default: as
// many as there are cores). A photo has what makes a camera's JPEG big: a sky
// and a ground with a horizon, soft light across the frame, shapes with their
// own shading, textures at two scales and fine sensor noise; so it neither
// compresses to nothing like flat colour nor to a worst case like white noise
// (about 4 MB for 4000x3000 at quality 92). Files that exist already are kept,
// so an interrupted run picks up where it stopped; each file is written under
// a temporary name and renamed when it is complete.

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A small, fast generator (splitmix64 for seeding, xorshift for noise).
uint64_t splitmix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next() { return splitmix(state); }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }
    int below(int n) { return int(next() % uint64_t(n)); }
};

struct Colour {
    float r, g, b;
};

// The sensor noise's strength: the share of the sum of two random bytes
// (luma) and of one (each colour channel).
constexpr float kLumaNoise = 1.0f / 17.0f;
constexpr float kChromaNoise = 1.0f / 48.0f;
// How many pixels' noise there is to choose each row's noise from.
constexpr int kNoiseSpan = 1 << 16;

Colour randomColour(Random& random, float lo, float hi)
{
    return {float(random.uniform(lo, hi)), float(random.uniform(lo, hi)), float(random.uniform(lo, hi))};
}

Colour mix(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smooth random values on a grid of CELL pixels, read back one row at a
// time with smooth interpolation: texture like foliage, gravel or clouds at
// that scale.
class ValueNoise {
public:
    ValueNoise(Random& random, int width, int height, int cell)
        : m_cell(cell), m_columns(width / cell + 2), m_rows(height / cell + 2),
          m_values(size_t(m_columns) * size_t(m_rows)), m_across(size_t(m_columns)), m_row(size_t(width)),
          m_weights(size_t(cell))
    {
        for (float& v : m_values)
            v = float(random.uniform(-1.0, 1.0));
        for (int i = 0; i < cell; ++i)
            m_weights[size_t(i)] = smooth(float(i) / float(cell));
    }
    // The values of row Y, for every column.
    const float* row(int y)
    {
        const int cy = y / m_cell;
        const float fy = smooth(float(y % m_cell) / float(m_cell));
        const float* row0 = &m_values[size_t(cy) * size_t(m_columns)];
        const float* row1 = row0 + m_columns;
        for (int c = 0; c < m_columns; ++c)
            m_across[size_t(c)] = row0[c] + (row1[c] - row0[c]) * fy;
        const int width = int(m_row.size());
        for (int x = 0, c = 0; x < width; x += m_cell, ++c) {
            const float left = m_across[size_t(c)], step = m_across[size_t(c) + 1] - left;
            const int end = std::min(width - x, m_cell);
            for (int i = 0; i < end; ++i)
                m_row[size_t(x + i)] = left + step * m_weights[size_t(i)];
        }
        return m_row.data();
    }

private:
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

    int m_cell, m_columns, m_rows;
    std::vector<float> m_values, m_across, m_row, m_weights;
};

// One shape laid over the scene: an ellipse or a rectangle with its own
// shading from one side to the other, a texture of its own and a soft edge.
struct Shape {
    bool ellipse;
    double cx, cy, rx, ry;
    Colour near, far;
    float opacity, grain;
    int x0, x1, y0, y1;
};

// Photo NUMBER into RGB, row after row.
void paintPhoto(uint32_t number, int width, int height, std::vector<uint8_t>& rgb)
{
    Random random(0x6C756D69ull * (uint64_t(number) + 1) ^ 0x5EEDull);

    // Sky above a horizon, ground below it, and light falling across.
    const Colour skyTop = randomColour(random, 20, 140), skyLow = randomColour(random, 120, 250);
    const Colour groundNear = randomColour(random, 10, 120), groundFar = randomColour(random, 50, 200);
    const double horizon = random.uniform(0.25, 0.7) * height;
    const double tilt = random.uniform(-0.15, 0.15);
    const double lightX = random.uniform(0, width), lightY = random.uniform(-0.5, 0.5) * height;
    const double lightReach = random.uniform(0.6, 1.6) * width;
    ValueNoise clouds(random, width, height, std::max(8, width / 40));
    ValueNoise coarse(random, width, height, std::max(4, width / 250));
    ValueNoise fine(random, width, height, 3);
    const float cloudAmount = float(random.uniform(10, 45));

    // Things standing in the scene.
    std::vector<Shape> shapes(size_t(15 + random.below(40)));
    for (Shape& shape : shapes) {
        shape.ellipse = random.below(3) != 0;
        shape.cx = random.uniform(-0.1, 1.1) * width;
        shape.cy = random.uniform(0.1, 1.1) * height;
        shape.rx = random.uniform(0.01, 0.18) * width;
        shape.ry = random.uniform(0.01, 0.25) * height;
        shape.near = randomColour(random, 0, 255);
        shape.far = randomColour(random, 0, 255);
        shape.opacity = float(random.uniform(0.5, 1.0));
        shape.grain = float(random.uniform(5, 30));
        shape.x0 = std::max(0, int(shape.cx - shape.rx));
        shape.x1 = std::min(width, int(shape.cx + shape.rx) + 1);
        shape.y0 = std::max(0, int(shape.cy - shape.ry));
        shape.y1 = std::min(height, int(shape.cy + shape.ry) + 1);
    }

    // What each column keeps from row to row: where its horizon is, and how
    // far it lies from the light.
    std::vector<float> horizonAt(static_cast<size_t>(width)), lightDx2(static_cast<size_t>(width));
    const double reach2 = lightReach * lightReach;
    for (int x = 0; x < width; ++x) {
        horizonAt[size_t(x)] = float(horizon + tilt * (x - width / 2.0));
        lightDx2[size_t(x)] = float((x - lightX) * (x - lightX) / reach2);
    }

    // Sensor noise: per pixel, a luma part (the sum of two random bytes: a
    // triangular spread with a strong middle) and a smaller part per channel.
    std::vector<float> noise(3 * (size_t(kNoiseSpan) + size_t(width)));
    uint64_t state = random.next() | 1;
    for (size_t i = 0; i < noise.size(); i += 3) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const float luma = float(int(state & 0xFF) + int((state >> 8) & 0xFF) - 255) * kLumaNoise;
        for (size_t k = 0; k < 3; ++k)
            noise[i + k] = luma + float(int((state >> (16 + 8 * k)) & 0xFF) - 128) * kChromaNoise;
    }

    rgb.resize(size_t(width) * size_t(height) * 3);
    std::vector<float> px(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const float* cloudRow = clouds.row(y);
        const float* coarseRow = coarse.row(y);
        const float* fineRow = fine.row(y);
        const float lightDy2 = float((y - lightY) * (y - lightY) / reach2);
        const float fy = float(y);
        for (int x = 0; x < width; ++x) {
            const float h = horizonAt[size_t(x)];
            Colour c;
            float texture;
            if (fy < h) {
                c = mix(skyTop, skyLow, fy / h);
                texture = (cloudRow[x] + coarseRow[x] * 0.3f) * cloudAmount;
            } else {
                c = mix(groundFar, groundNear, (fy - h) / (float(height) - h + 1.0f));
                texture = coarseRow[x] * 28.0f + fineRow[x] * 14.0f;
            }
            const float light = 1.15f - 0.45f * std::min(1.0f, lightDx2[size_t(x)] + lightDy2);
            px[3 * size_t(x)] = c.r * light + texture;
            px[3 * size_t(x) + 1] = c.g * light + texture * 0.9f;
            px[3 * size_t(x) + 2] = c.b * light + texture * 0.8f;
        }
        for (const Shape& shape : shapes) {
            if (y < shape.y0 || y >= shape.y1)
                continue;
            const float v = float((y - shape.cy) / shape.ry), v2 = v * v;
            const float toU = float(1.0 / shape.rx), cx = float(shape.cx);
            for (int x = shape.x0; x < shape.x1; ++x) {
                const float u = (float(x) - cx) * toU;
                const float d = shape.ellipse ? u * u + v2 : std::max(u * u, v2);
                if (d >= 1.0f)
                    continue;
                // A soft edge over the outer tenth.
                const float alpha = shape.opacity * std::min(1.0f, (1.0f - d) * 10.0f);
                const Colour s = mix(shape.near, shape.far, (u + 1.0f) * 0.5f);
                const float texture = coarseRow[x] * shape.grain;
                float* p = &px[3 * size_t(x)];
                p[0] += (s.r + texture - p[0]) * alpha;
                p[1] += (s.g + texture - p[1]) * alpha;
                p[2] += (s.b + texture - p[2]) * alpha;
            }
        }
        // Sensor noise from a window of the table that starts anywhere, then
        // into bytes.
        const float* noiseRow = &noise[3 * size_t(random.below(kNoiseSpan))];
        uint8_t* out = &rgb[size_t(y) * size_t(width) * 3];
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = uint8_t(std::clamp(px[i] + noiseRow[i], 0.0f, 255.0f) + 0.5f);
    }
}

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool writePhoto(void* compressor, uint32_t number, const std::string& folder, int width, int height, int quality,
                std::vector<uint8_t>& rgb)
{
    char name[32];
    std::snprintf(name, sizeof name, "/p%04u.jpg", number);
    const std::string path = folder + name;
    if (exists(path))
        return true;
    paintPhoto(number, width, height, rgb);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
                    0) != 0) {
        std::fprintf(stderr, "bigshow_photos: %s: %s\n", path.c_str(), tjGetErrorStr2(compressor));
        tjFree(jpeg);
        return false;
    }
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    bool ok = file && std::fwrite(jpeg, 1, size, file) == size;
    if (file)
        ok = std::fclose(file) == 0 && ok;
    tjFree(jpeg);
    ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::perror(path.c_str());
        std::remove(partial.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bigshow_photos FOLDER COUNT WIDTH HEIGHT [QUALITY] [THREADS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long count = std::atol(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const int quality = argc > 5 ? std::atoi(argv[5]) : 92;
    const unsigned threads =
        argc > 6 ? unsigned(std::max(1, std::atoi(argv[6]))) : std::max(1u, std::thread::hardware_concurrency());
    if (count < 1 || count > 9999 || width < 16 || height < 16 || width > 20000 || height > 20000 || quality < 1 ||
        quality > 100) {
        std::fprintf(stderr, "bigshow_photos: COUNT 1..9999, WIDTH and HEIGHT 16..20000, QUALITY 1..100\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    std::atomic<long> nextPhoto{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::unique_ptr<void, TjDeleter> compressor(tjInitCompress());
            if (!compressor) {
                failed = true;
                return;
            }
            std::vector<uint8_t> rgb;
            for (long n = nextPhoto++; n < count && !failed; n = nextPhoto++)
                if (!writePhoto(compressor.get(), uint32_t(n), folder, width, height, quality, rgb))
                    failed = true;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed)
        return 1;
    std::printf("%.2f\n", seconds);
    return 0;
}
