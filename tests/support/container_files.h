#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Writers of GPU texture container files (DDS, KTX, PKM, PVR versions 2 and
// 3) and of uniform compressed blocks, for tests that read such files.
namespace tessel::test::containers {

using Bytes = std::vector<unsigned char>;

inline void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void append(Bytes& b, const Bytes& tail) { b.insert(b.end(), tail.begin(), tail.end()); }

inline void append32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

// The pixel format's flag of a DDS file whose colours are premultiplied.
constexpr uint32_t kDDSAlphaPremultiplied = 0x8000;

// A DDS file: the 128-byte header, then the levels' blocks one after another.
inline Bytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mips, const Bytes& payload,
                 uint32_t pixelFormatFlags = 0x4 /* four-character code */) {
    Bytes b(128, 0);
    std::memcpy(&b[0], "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 28, mips);
    put32(b, 76, 32);
    put32(b, 80, pixelFormatFlags);
    std::memcpy(&b[84], fourCC, 4);
    append(b, payload);
    return b;
}

constexpr uint32_t kATCRGB = 0x8C92;
constexpr uint32_t kATCExplicitAlpha = 0x8C93;
constexpr uint32_t kATCInterpolatedAlpha = 0x87EE;

// A KTX file: the 64-byte header, no key/value data, then each level after
// its 4-byte size.
inline Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels) {
    Bytes b(64, 0);
    const unsigned char identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::memcpy(&b[0], identifier, 12);
    put32(b, 12, 0x04030201);
    put32(b, 28, internalFormat);
    put32(b, 36, width);
    put32(b, 40, height);
    put32(b, 52, 1);  // faces
    put32(b, 56, static_cast<uint32_t>(levels.size()));
    for (const Bytes& level : levels) {
        append32(b, static_cast<uint32_t>(level.size()));
        append(b, level);
    }
    return b;
}

// A PKM (ETC1) file of width x height pixels.
inline Bytes pkm(int width, int height, const Bytes& payload) {
    const int pw = (width + 3) / 4 * 4;
    const int ph = (height + 3) / 4 * 4;
    Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (int v : {pw, ph, width, height}) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    }
    append(b, payload);
    return b;
}

// A PVR version 2 file: pixel type `type`, `dataLength` bytes of levels.
inline Bytes pvr2(uint32_t type, uint32_t width, uint32_t height, uint32_t dataLength, const Bytes& payload) {
    Bytes b(52, 0);
    put32(b, 0, 52);
    put32(b, 4, height);
    put32(b, 8, width);
    put32(b, 16, type);
    put32(b, 20, dataLength);
    std::memcpy(&b[44], "PVR!", 4);
    append(b, payload);
    return b;
}

constexpr uint64_t kPVR3RGBA8888 = 0x0808080861626772ULL;
constexpr uint64_t kPVR3ETC1 = 6;
constexpr uint32_t kPVR3Premultiplied = 0x2;

// A PVR version 3 file.
inline Bytes pvr3(uint64_t format, uint32_t width, uint32_t height, uint32_t mips, uint32_t flags,
                  const Bytes& metadata, const Bytes& payload) {
    Bytes b(52, 0);
    put32(b, 0, 0x03525650);
    put32(b, 4, flags);
    put32(b, 8, static_cast<uint32_t>(format));
    put32(b, 12, static_cast<uint32_t>(format >> 32));
    put32(b, 24, height);
    put32(b, 28, width);
    put32(b, 32, 1);
    put32(b, 36, 1);
    put32(b, 40, 1);
    put32(b, 44, mips);
    put32(b, 48, static_cast<uint32_t>(metadata.size()));
    append(b, metadata);
    append(b, payload);
    return b;
}

// An S3TC or ATC colour block whose 16 pixels all take colour 0 (index 0).
inline Bytes colourBlock(uint16_t colour0, uint16_t colour1) {
    return {static_cast<unsigned char>(colour0), static_cast<unsigned char>(colour0 >> 8),
            static_cast<unsigned char>(colour1), static_cast<unsigned char>(colour1 >> 8), 0, 0, 0, 0};
}

// A DXT1 block of 16 transparent black pixels (colour 0 <= colour 1, index 3).
inline Bytes transparentDXT1Block() { return {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }

// An explicit (DXT3, ATC explicit) alpha block: every pixel `nibble` * 17.
inline Bytes explicitAlphaBlock(int nibble) {
    const auto byte = static_cast<unsigned char>(nibble << 4 | nibble);
    return Bytes(8, byte);
}

// An interpolated (DXT5, ATC interpolated) alpha block: every pixel `alpha`.
inline Bytes interpolatedAlphaBlock(uint8_t alpha) { return {alpha, alpha, 0, 0, 0, 0, 0, 0}; }

// An ETC1 block of one colour: individual mode, both halves (r, g, b) as
// 4-bit values, table 0 and all modifiers +2.
inline Bytes solidETC1Block(int r4, int g4, int b4) {
    return {static_cast<unsigned char>(r4 << 4 | r4), static_cast<unsigned char>(g4 << 4 | g4),
            static_cast<unsigned char>(b4 << 4 | b4), 0, 0, 0, 0, 0};
}

}  // namespace tessel::test::containers
