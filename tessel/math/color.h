/*
 * Three color forms (bytes without alpha, bytes with alpha, and floats with alpha) with explicit
 * conversions between them and a set of named constants for each. Bytes to floats divides by 255;
 * floats to bytes multiplies by 255 and truncates, so a round trip need not return the start
 * value. Equality within a form is exact per component; the one cross-form comparison is
 * ColorRGBA::equalsColorRGBAFloat.
 */
#pragma once

#include <cstdint>

namespace tessel {

// Forward declarations let the conversion constructors name each other's types.
struct ColorRGBA;
struct ColorRGBAFloat;

struct ColorRGB {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr ColorRGB() = default;
    constexpr ColorRGB(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops alpha.
    explicit ColorRGB(const ColorRGBA& c);

    bool operator==(const ColorRGB& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const ColorRGB& c) const { return !(*this == c); }

    // Declared here and defined as constexpr inline values after all three types are complete.
    static const ColorRGB WHITE;
    static const ColorRGB YELLOW;
    static const ColorRGB GREEN;
    static const ColorRGB BLUE;
    static const ColorRGB RED;
    static const ColorRGB MAGENTA;
    static const ColorRGB BLACK;
    static const ColorRGB ORANGE;
    static const ColorRGB GRAY;
};

struct ColorRGBA {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    // A default ColorRGBA has alpha 0, while conversion from ColorRGB gives alpha 255.
    uint8_t a = 0;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Opaque.
    explicit constexpr ColorRGBA(const ColorRGB& c) : r(c.r), g(c.g), b(c.b), a(255) {}
    // Each component times 255, truncated toward zero; the low 8 bits are
    // kept (no clamping).
    explicit ColorRGBA(const ColorRGBAFloat& c);

    bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA& c) const { return !(*this == c); }

    // True when every byte equals the matching float times 255 truncated
    // toward zero, compared as whole numbers (a float above 1 never matches).
    bool equalsColorRGBAFloat(const ColorRGBAFloat& c) const;
    bool notEqualsColorRGBAFloat(const ColorRGBAFloat& c) const { return !equalsColorRGBAFloat(c); }

    static const ColorRGBA WHITE;
    static const ColorRGBA YELLOW;
    static const ColorRGBA GREEN;
    static const ColorRGBA BLUE;
    static const ColorRGBA RED;
    static const ColorRGBA MAGENTA;
    static const ColorRGBA BLACK;
    static const ColorRGBA ORANGE;
    static const ColorRGBA GRAY;
};

// Components nominally from 0 to 1.
struct ColorRGBAFloat {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Alpha defaults to 0 here as well; among the constructors, only the ColorRGB conversion sets
    // it to 1.
    float a = 0.0f;

    constexpr ColorRGBAFloat() = default;
    constexpr ColorRGBAFloat(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte divided by 255, alpha 1.
    explicit ColorRGBAFloat(const ColorRGB& c);

    // Exact float comparison: 0.65f and 166 / 255.0f are different values, so GRAY converted from
    // bytes is not equal to ColorRGBAFloat::GRAY.
    bool operator==(const ColorRGBAFloat& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAFloat& c) const { return !(*this == c); }

    static const ColorRGBAFloat WHITE;
    static const ColorRGBAFloat YELLOW;
    static const ColorRGBAFloat GREEN;
    static const ColorRGBAFloat BLUE;
    static const ColorRGBAFloat RED;
    static const ColorRGBAFloat MAGENTA;
    static const ColorRGBAFloat BLACK;
    static const ColorRGBAFloat ORANGE;
    static const ColorRGBAFloat GRAY;
};

// Constant-initialised, so they are usable from other static initialisers.
// Orange and gray are not exact conversions between the byte and float forms.
inline constexpr ColorRGB ColorRGB::WHITE{255, 255, 255};
inline constexpr ColorRGB ColorRGB::YELLOW{255, 255, 0};
inline constexpr ColorRGB ColorRGB::GREEN{0, 255, 0};
inline constexpr ColorRGB ColorRGB::BLUE{0, 0, 255};
inline constexpr ColorRGB ColorRGB::RED{255, 0, 0};
inline constexpr ColorRGB ColorRGB::MAGENTA{255, 0, 255};
inline constexpr ColorRGB ColorRGB::BLACK{0, 0, 0};
// Green is 127 against the float form's 0.5: 0.5 times 255 is 127.5, which truncates to 127, so
// the byte form matches the float constant under equalsColorRGBAFloat, but 127 / 255 is about
// 0.498, not 0.5.
inline constexpr ColorRGB ColorRGB::ORANGE{255, 127, 0};
inline constexpr ColorRGB ColorRGB::GRAY{166, 166, 166};

inline constexpr ColorRGBA ColorRGBA::WHITE{255, 255, 255, 255};
inline constexpr ColorRGBA ColorRGBA::YELLOW{255, 255, 0, 255};
inline constexpr ColorRGBA ColorRGBA::GREEN{0, 255, 0, 255};
inline constexpr ColorRGBA ColorRGBA::BLUE{0, 0, 255, 255};
inline constexpr ColorRGBA ColorRGBA::RED{255, 0, 0, 255};
inline constexpr ColorRGBA ColorRGBA::MAGENTA{255, 0, 255, 255};
inline constexpr ColorRGBA ColorRGBA::BLACK{0, 0, 0, 255};
inline constexpr ColorRGBA ColorRGBA::ORANGE{255, 127, 0, 255};
inline constexpr ColorRGBA ColorRGBA::GRAY{166, 166, 166, 255};

// Components of exactly 0 or 1 convert to 0 and 255 and back without loss.
inline constexpr ColorRGBAFloat ColorRGBAFloat::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAFloat ColorRGBAFloat::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
// 0.65 times 255 is about 165.75, which truncates to 165, so this does not match ColorRGBA::GRAY's
// 166 under equalsColorRGBAFloat.
inline constexpr ColorRGBAFloat ColorRGBAFloat::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

}  // namespace tessel
