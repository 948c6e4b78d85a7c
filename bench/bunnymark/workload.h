// The sprite workload shared by the engine's bunnymark and its raw GLES2
// twin: the same sprites from the same seed, the same bounce, the same
// 16x16 texture and the same timing and report line, so that the two can be
// compared within one run on one machine.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace bunnymark {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSpriteSize = 16;

struct Bunny {
    float x, y, vx, vy;
};

// A 32-bit linear congruential generator: every program gets the same sprites.
class Random {
public:
    double next() {
        _seed = _seed * 1664525u + 1013904223u;
        return _seed / 4294967296.0;
    }

private:
    unsigned _seed = 12345u;
};

inline std::vector<Bunny> makeBunnies(int count) {
    Random random;
    std::vector<Bunny> bunnies(static_cast<size_t>(count > 0 ? count : 0));
    for (Bunny& b : bunnies) {
        b.x = static_cast<float>(random.next() * (kWidth - kSpriteSize));
        b.y = static_cast<float>(random.next() * (kHeight - kSpriteSize));
        b.vx = static_cast<float>((random.next() * 2 - 1) * 4);
        b.vy = static_cast<float>((random.next() * 2 - 1) * 4);
    }
    return bunnies;
}

// A fixed step per frame, not time based, so that every program does the
// same work; x and y are the top-left corner, y down.
inline void moveBunnies(std::vector<Bunny>& bunnies) {
    const float maxX = static_cast<float>(kWidth - kSpriteSize);
    const float maxY = static_cast<float>(kHeight - kSpriteSize);
    for (Bunny& b : bunnies) {
        b.x += b.vx;
        if (b.x < 0) {
            b.x = 0;
            b.vx = -b.vx;
        } else if (b.x > maxX) {
            b.x = maxX;
            b.vx = -b.vx;
        }
        b.y += b.vy;
        if (b.y < 0) {
            b.y = 0;
            b.vy = -b.vy;
        } else if (b.y > maxY) {
            b.y = maxY;
            b.vy = -b.vy;
        }
    }
}

// RGBA8, straight alpha: an anti-aliased disc, transparent outside, so that
// blending does real work.
inline std::vector<unsigned char> makeTexture() {
    std::vector<unsigned char> rgba(4u * kSpriteSize * kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            const double dx = x + 0.5 - kSpriteSize / 2.0;
            const double dy = y + 0.5 - kSpriteSize / 2.0;
            double a = (kSpriteSize / 2.0 - 0.5) - std::sqrt(dx * dx + dy * dy);
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            unsigned char* p = &rgba[4u * static_cast<size_t>(y * kSpriteSize + x)];
            p[0] = 255;
            p[1] = static_cast<unsigned char>(64 + 12 * x);
            p[2] = static_cast<unsigned char>(64 + 12 * y);
            p[3] = static_cast<unsigned char>(a * 255);
        }
    }
    return rgba;
}

inline int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}
inline int warmFrames() { return envInt("BM_WARM", 30); }
inline int timedFrames() { return envInt("BM_FRAMES", 300); }

inline double clockSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall time, CPU of the whole process (the driver's threads included) and
// CPU of the calling thread.
struct Times {
    double wall = 0, process = 0, thread = 0;
    static Times now() {
        return {clockSeconds(CLOCK_MONOTONIC), clockSeconds(CLOCK_PROCESS_CPUTIME_ID),
                clockSeconds(CLOCK_THREAD_CPUTIME_ID)};
    }
};

// One line for scripts: RESULT program n frames ms/frame process-cpu-ms/frame
// main-thread-cpu-ms/frame.
inline void report(const char* program, int count, int frames, const Times& start, const Times& end) {
    const double n = frames > 0 ? frames : 1;
    std::printf("RESULT %s %d %d %.3f %.3f %.3f\n", program, count, frames, 1000.0 * (end.wall - start.wall) / n,
                1000.0 * (end.process - start.process) / n, 1000.0 * (end.thread - start.thread) / n);
    std::fflush(stdout);
}

// BM_SHOT=file.ppm: the last frame as a picture, rows top to bottom.
inline void writePPM(const char* path, const std::vector<unsigned char>& rgbaBottomUp) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fprintf(file, "P6 %d %d 255\n", kWidth, kHeight);
    for (int y = kHeight - 1; y >= 0; --y) {
        const unsigned char* row = &rgbaBottomUp[4u * static_cast<size_t>(y) * kWidth];
        for (int x = 0; x < kWidth; ++x) std::fwrite(row + 4 * x, 1, 3, file);
    }
    std::fclose(file);
}

}  // namespace bunnymark
