/*
 * Checks base64 decoding through a helper that calls base64Decode and records three things: the
 * length, whether a buffer came back and the decoded bytes. The helper then frees the buffer. The
 * tests cover padding, skipped bytes and the rules that stop decoding. They also cover the error
 * for a lone character before '=', the buffer given for empty input and buffer sizing at every
 * length up to 64.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tessel/core/base64.h"

namespace tessel {
namespace {

struct Decoded {
    unsigned int length;
    bool hasBuffer;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    // Preset to a non-null value, so a false hasBuffer shows that the call itself set the pointer
    // to null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    unsigned int n = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<unsigned int>(text.size()), &out);
    // The bytes are copied with an explicit length, because decoded data such as "\xff\xff\xff"
    // need not end at a NUL.
    Decoded d{n, out != nullptr, out ? std::string(reinterpret_cast<char*>(out), n) : std::string()};
    // free does nothing with a null pointer, so the error cases need no branch here.
    std::free(out);
    return d;
}

TEST(Base64Test, DecodesGroupsPaddingAndSkippedBytes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFu\nTWFu", "ManMan"},
        {"TW Fu\r\n\tTW*Fu", "ManMan"},
        {"TWFuTWE", "Man"},       // a trailing group without '=' is dropped
        {"TWFu=TWFu", "Man"},     // '=' ends the text
        {"TWFuTQ==garbage", "ManM"},
        {"////", "\xff\xff\xff"},
        {"++++", "\xfb\xef\xbe"},
    };
    // In these cases bytes outside the alphabet are skipped, the first '=' ends the input, and a
    // trailing group of fewer than four characters without padding yields nothing.
    for (const Case& c : cases) {
        Decoded d = decode(c.text);
        EXPECT_TRUE(d.hasBuffer) << c.text;
        EXPECT_EQ(d.bytes, std::string(c.expected)) << c.text;
    }
}

TEST(Base64Test, LoneCharacterBeforePaddingIsAnError) {
    // One character before the padding holds only 6 bits, too few for a byte, so decoding fails
    // with length 0 and no buffer.
    for (const char* text : {"T=", "TWFuT=", "TWFuT==="}) {
        Decoded d = decode(text);
        EXPECT_EQ(d.length, 0u) << text;
        EXPECT_FALSE(d.hasBuffer) << text;
    }
    unsigned char out[8];
    unsigned int n = 99;
    // base64DecodeInto returns 1 on this error and 0 on success, writing the decoded length
    // through its last argument: "TWE=" gives 2.
    EXPECT_EQ(base64DecodeInto(reinterpret_cast<const unsigned char*>("T="), 2, out, &n), 1);
    EXPECT_EQ(base64DecodeInto(reinterpret_cast<const unsigned char*>("TWE="), 4, out, &n), 0);
    EXPECT_EQ(n, 2u);
}

TEST(Base64Test, EmptyTextStillHandsOutABuffer) {
    Decoded d = decode("");
    EXPECT_EQ(d.length, 0u);
    EXPECT_TRUE(d.hasBuffer);
    unsigned char* out = nullptr;
    // A null input of length 0 also yields length 0 with a non-null buffer.
    EXPECT_EQ(base64Decode(nullptr, 0, &out), 0u);
    EXPECT_NE(out, nullptr);
    std::free(out);
}

TEST(Base64Test, BufferHoldsTheLargestOutputForEveryLength) {
    // Every length from 0 to 64 of alphabet-only text, with and without
    // padding; AddressSanitizer catches a buffer sized one short.
    for (size_t len = 0; len <= 64; ++len) {
        std::string text(len, 'A');
        Decoded d = decode(text);
        // Unpadded trailing characters are dropped, so len 'A's decode to len / 4 * 3 bytes; for
        // example, 7 gives 3.
        EXPECT_EQ(d.length, len / 4 * 3) << len;
        if (len % 4 == 3) {
            // Padding the three-character tail turns it into 2 more bytes: 7 'A's plus '=' give 5.
            d = decode(text + "=");
            EXPECT_EQ(d.length, len / 4 * 3 + 2) << len;
        }
    }
}

}  // namespace
}  // namespace tessel
