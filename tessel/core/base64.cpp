/*
 * Decodes standard base64 text into bytes. base64DecodeInto shifts each character's six-bit value
 * from a lookup table into a group, emits three bytes per four characters, and flushes a partial
 * group when '=' appears. base64Decode sizes a malloc'd buffer with decodedCapacity and wraps it.
 */
#include "tessel/core/base64.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace tessel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

// Enough for every byte the decoder can write: three per four characters,
// plus one. Integer arithmetic keeps it exact for any 32-bit length.
uint64_t decodedCapacity(unsigned int inLength) {
    // For 10 characters: 10 / 4 * 3 = 6, plus 2 * 3 / 4 = 1, plus 1, which gives 8.
    return static_cast<uint64_t>(inLength) / 4 * 3 + static_cast<uint64_t>(inLength) % 4 * 3 / 4 + 1;
}

}  // namespace

int base64DecodeInto(const unsigned char* in, unsigned int inLength, unsigned char* out,
                     unsigned int* outLength) {
    unsigned int written = 0;
    uint32_t group = 0;
    int pending = 0;
    bool sawPadding = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            sawPadding = true;
            break;
        }
        const int value = kDecodeTable[c];
        // Characters outside the alphabet, such as line breaks, are skipped without disturbing the
        // group.
        if (value == kNotInAlphabet) continue;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            pending = 0;
        }
    }
    if (sawPadding) {
        if (pending == 3) {
            // 18 bits: the top 16 are two whole bytes.
            out[written++] = static_cast<unsigned char>(group >> 10);
            out[written++] = static_cast<unsigned char>(group >> 2);
        } else if (pending == 2) {
            out[written++] = static_cast<unsigned char>(group >> 4);
        } else if (pending == 1) {
            *outLength = written;
            return 1;
        }
    }
    *outLength = written;
    return 0;
}

unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    // A null input with length 0 is accepted and yields an empty malloc'd buffer.
    if (!in && inLength > 0) return 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(decodedCapacity(inLength)));
    if (!buffer) return 0;
    unsigned int length = 0;
    if (base64DecodeInto(in, inLength, buffer, &length) != 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return length;
}

}  // namespace tessel
