/*
 * Converts runs of pixels by looking the (source, target) pair up in a fixed table of rules. Each
 * rule points to one instance of a template loop that reads a pixel into an RGBA value and writes
 * it out in the target layout. Readers widen grey and grey-alpha to RGBA and give full alpha to
 * sources that have none. Writers narrow by dropping low bits, taking luma or keeping only alpha.
 * convert writes nothing when no rule matches.
 */
#include "tessel/renderer/pixel_format_conversion.h"

#include <cstring>

namespace tessel {
namespace PixelFormatConversion {

namespace {

// One pixel on its way between layouts. Grey sources fill r, g and b with the
// grey value, so every rule reads as "source channels → target channels".
struct Rgba {
    uint8_t r, g, b, a;
};

// Integer luma of the conversion rules; for a grey pixel (L, L, L) it is L.
inline uint8_t luma(const Rgba& p) {
    // The weights sum to 1000 and +500 rounds to nearest: (255,0,0) gives (76245+500)/1000 = 76,
    // and white gives 255500/1000 = 255, which still fits a byte.
    return static_cast<uint8_t>((299u * p.r + 587u * p.g + 114u * p.b + 500u) / 1000u);
}

struct ReadL8 {
    static constexpr size_t kBytes = 1;
    // Grey has no alpha, so it reads as opaque (255), as RGB888 does.
    static Rgba read(const uint8_t* in) { return {in[0], in[0], in[0], 255}; }
};
struct ReadLA88 {
    static constexpr size_t kBytes = 2;
    static Rgba read(const uint8_t* in) { return {in[0], in[0], in[0], in[1]}; }
};
struct ReadRGB888 {
    static constexpr size_t kBytes = 3;
    static Rgba read(const uint8_t* in) { return {in[0], in[1], in[2], 255}; }
};
struct ReadRGBA8888 {
    static constexpr size_t kBytes = 4;
    static Rgba read(const uint8_t* in) { return {in[0], in[1], in[2], in[3]}; }
};

// memcpy assumes no 2-byte alignment of out, and the bytes land in host order: the native 16-bit
// words described in the header.
inline void storeWord(uint8_t* out, uint16_t word) { std::memcpy(out, &word, sizeof word); }

struct WriteRGBA8888 {
    static constexpr size_t kBytes = 4;
    static void write(const Rgba& p, uint8_t* out) {
        out[0] = p.r;
        out[1] = p.g;
        out[2] = p.b;
        out[3] = p.a;
    }
};
struct WriteRGB888 {
    static constexpr size_t kBytes = 3;
    static void write(const Rgba& p, uint8_t* out) {
        out[0] = p.r;
        out[1] = p.g;
        out[2] = p.b;
    }
};
struct WriteA8 {
    static constexpr size_t kBytes = 1;
    static void write(const Rgba& p, uint8_t* out) { out[0] = p.a; }
};
struct WriteL8 {
    static constexpr size_t kBytes = 1;
    static void write(const Rgba& p, uint8_t* out) { out[0] = luma(p); }
};
struct WriteLA88 {
    static constexpr size_t kBytes = 2;
    static void write(const Rgba& p, uint8_t* out) {
        out[0] = luma(p);
        out[1] = p.a;
    }
};
struct WriteRGB565 {
    static constexpr size_t kBytes = 2;
    static void write(const Rgba& p, uint8_t* out) {
        // Keeps the top 5, 6 and 5 bits: pure red gives 31 << 11 = 0xF800, and white gives 0xF800
        // | 0x07E0 | 0x001F = 0xFFFF.
        storeWord(out, static_cast<uint16_t>(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3)));
    }
};
struct WriteRGBA4444 {
    static constexpr size_t kBytes = 2;
    static void write(const Rgba& p, uint8_t* out) {
        // Keeps the top 4 bits of each channel: (255,128,0,255) gives 0xF000 | 0x0800 | 0x0000 |
        // 0x000F = 0xF80F.
        storeWord(out, static_cast<uint16_t>(((p.r >> 4) << 12) | ((p.g >> 4) << 8) | ((p.b >> 4) << 4) |
                                             (p.a >> 4)));
    }
};
struct WriteRGBA5551 {
    static constexpr size_t kBytes = 2;
    static void write(const Rgba& p, uint8_t* out) {
        // Alpha keeps only its top bit, so any alpha of 128 or more becomes opaque:
        // (255,255,255,127) gives 0xF800 | 0x07C0 | 0x003E | 0 = 0xFFFE.
        storeWord(out, static_cast<uint16_t>(((p.r >> 3) << 11) | ((p.g >> 3) << 6) | ((p.b >> 3) << 1) |
                                             (p.a >> 7)));
    }
};

using ConvertFn = void (*)(const uint8_t*, size_t, uint8_t*);

// The reader and writer steps are compile-time constants, so each pair becomes its own loop; a
// count of 0 writes nothing.
template <class Reader, class Writer>
void convertPixels(const uint8_t* in, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        Writer::write(Reader::read(in), out);
        in += Reader::kBytes;
        out += Writer::kBytes;
    }
}

struct Rule {
    PixelFormat source;
    PixelFormat target;
    ConvertFn convert;
};

// Takes the address of the matching loop instance, so the whole rule table is a compile-time
// constant.
template <class Reader, class Writer>
constexpr Rule rule(PixelFormat source, PixelFormat target) {
    return {source, target, &convertPixels<Reader, Writer>};
}

using PF = PixelFormat;

// The conversions the engine performs; any other pair keeps its data as is
// (an alpha-only target needs a source that has alpha).
constexpr Rule kRules[] = {
    rule<ReadL8, WriteRGBA8888>(PF::L8, PF::RGBA8888),
    rule<ReadL8, WriteRGB888>(PF::L8, PF::RGB888),
    rule<ReadL8, WriteRGB565>(PF::L8, PF::RGB565),
    rule<ReadL8, WriteLA88>(PF::L8, PF::LA88),
    rule<ReadL8, WriteRGBA4444>(PF::L8, PF::RGBA4444),
    rule<ReadL8, WriteRGBA5551>(PF::L8, PF::RGBA5551),

    rule<ReadLA88, WriteRGBA8888>(PF::LA88, PF::RGBA8888),
    rule<ReadLA88, WriteRGB888>(PF::LA88, PF::RGB888),
    rule<ReadLA88, WriteRGB565>(PF::LA88, PF::RGB565),
    rule<ReadLA88, WriteA8>(PF::LA88, PF::A8),
    rule<ReadLA88, WriteL8>(PF::LA88, PF::L8),
    rule<ReadLA88, WriteRGBA4444>(PF::LA88, PF::RGBA4444),
    rule<ReadLA88, WriteRGBA5551>(PF::LA88, PF::RGBA5551),

    rule<ReadRGB888, WriteRGBA8888>(PF::RGB888, PF::RGBA8888),
    rule<ReadRGB888, WriteRGB565>(PF::RGB888, PF::RGB565),
    rule<ReadRGB888, WriteL8>(PF::RGB888, PF::L8),
    rule<ReadRGB888, WriteLA88>(PF::RGB888, PF::LA88),
    rule<ReadRGB888, WriteRGBA4444>(PF::RGB888, PF::RGBA4444),
    rule<ReadRGB888, WriteRGBA5551>(PF::RGB888, PF::RGBA5551),

    rule<ReadRGBA8888, WriteRGB888>(PF::RGBA8888, PF::RGB888),
    rule<ReadRGBA8888, WriteRGB565>(PF::RGBA8888, PF::RGB565),
    rule<ReadRGBA8888, WriteA8>(PF::RGBA8888, PF::A8),
    rule<ReadRGBA8888, WriteL8>(PF::RGBA8888, PF::L8),
    rule<ReadRGBA8888, WriteLA88>(PF::RGBA8888, PF::LA88),
    rule<ReadRGBA8888, WriteRGBA4444>(PF::RGBA8888, PF::RGBA4444),
    rule<ReadRGBA8888, WriteRGBA5551>(PF::RGBA8888, PF::RGBA5551),
};

// Scans the table front to back and returns the first match. A pair not in the table, including
// any format to itself and any pair with BGRA8888, gives null.
const Rule* findRule(PixelFormat source, PixelFormat target) {
    for (const Rule& r : kRules) {
        if (r.source == source && r.target == target) return &r;
    }
    return nullptr;
}

}  // namespace

bool hasRule(PixelFormat source, PixelFormat target) { return findRule(source, target) != nullptr; }

// BGRA8888 counts 4 bytes, although no rule reads or writes it.
size_t bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PF::BGRA8888:
        case PF::RGBA8888:
            return 4;
        case PF::RGB888:
            return 3;
        case PF::RGB565:
        case PF::LA88:
        case PF::RGBA4444:
        case PF::RGBA5551:
            return 2;
        case PF::A8:
        case PF::L8:
            return 1;
        default:
            return 0;
    }
}

bool convert(const uint8_t* source, size_t pixelCount, PixelFormat sourceFormat, uint8_t* target,
             PixelFormat targetFormat) {
    const Rule* r = findRule(sourceFormat, targetFormat);
    if (!r) return false;
    // The function checks no sizes; a pixelCount of 0 still returns true with nothing written.
    r->convert(source, pixelCount, target);
    return true;
}

}  // namespace PixelFormatConversion
}  // namespace tessel
