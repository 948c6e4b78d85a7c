// Reading binary property lists ("bplist00"): a header, the objects, a table
// of object offsets and a 32-byte trailer that says where everything is.
// Everything is checked against the buffer: offsets, counts, reference
// numbers, nesting depth, and the memory produced: references may share
// objects, so a small file could otherwise expand without bound (a long
// string referenced thousands of times is copied each time).
#include <cstring>
#include <ctime>
#include <limits>

#include "tessel/platform/linux/plist.h"

namespace tessel {
namespace plist {

namespace {

constexpr size_t kHeaderLength = 8;
constexpr size_t kTrailerLength = 32;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of binary dates.
constexpr double kDateEpochOffset = 978307200.0;
// Bytes the parsed tree may take per byte of file, plus a fixed allowance.
// Every object costs its node and its text or data. A file without shared
// objects needs at least one byte of reference per object, and files that
// share their keys (as writers do) stay far below this; shared long strings
// referenced over and over do not.
constexpr uint64_t kBudgetPerFileByte = 256;
constexpr uint64_t kBudgetBase = uint64_t{4} << 20;

class BinaryReader {
public:
    BinaryReader(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    // A root without a form in the object model leaves nothing to return.
    bool read(PlistObject* root) {
        if (_size < kHeaderLength + kTrailerLength || std::memcmp(_bytes, "bplist00", kHeaderLength) != 0) {
            return false;
        }
        const unsigned char* trailer = _bytes + _size - kTrailerLength;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        const uint64_t objectCount = bigEndian(trailer + 8, 8);
        const uint64_t topObject = bigEndian(trailer + 16, 8);
        const uint64_t tableOffset = bigEndian(trailer + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) return false;
        const uint64_t objectsEnd = _size - kTrailerLength;
        if (objectCount == 0 || topObject >= objectCount || tableOffset < kHeaderLength ||
            tableOffset > objectsEnd || objectCount > (objectsEnd - tableOffset) / _offsetSize) {
            return false;
        }
        _objectCount = objectCount;
        _table = _bytes + tableOffset;
        _tableOffset = tableOffset;
        _budget = kBudgetPerFileByte * static_cast<uint64_t>(_size) + kBudgetBase;
        return readObject(topObject, 0, root) == Result::Value;
    }

private:
    static uint64_t bigEndian(const unsigned char* p, size_t count) {
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) v = v << 8 | p[i];
        return v;
    }

    // True when [offset, offset + count) lies in the object area.
    bool inObjects(uint64_t offset, uint64_t count) const {
        return offset <= _tableOffset && count <= _tableOffset - offset;
    }

    bool objectOffset(uint64_t ref, uint64_t* offset) const {
        if (ref >= _objectCount) return false;
        *offset = bigEndian(_table + ref * _offsetSize, _offsetSize);
        return *offset >= kHeaderLength && *offset < _tableOffset;
    }

    // The count of a data, string, array or dictionary object: the marker's
    // low nibble, or an integer object that follows when it is 0xF.
    bool readCount(uint64_t* offset, unsigned nibble, uint64_t* count) const {
        if (nibble != 0xF) {
            *count = nibble;
            return true;
        }
        if (!inObjects(*offset, 1)) return false;
        const unsigned char marker = _bytes[*offset];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
        const uint64_t width = uint64_t{1} << (marker & 0x0F);
        if (!inObjects(*offset + 1, width)) return false;
        *count = bigEndian(_bytes + *offset + 1, width);
        *offset += 1 + width;
        return true;
    }

    bool readRefs(uint64_t offset, uint64_t count, std::vector<uint64_t>* refs) const {
        if (count > (_tableOffset - offset) / _refSize || !inObjects(offset, count * _refSize)) return false;
        refs->resize(count);
        for (uint64_t i = 0; i < count; ++i) (*refs)[i] = bigEndian(_bytes + offset + i * _refSize, _refSize);
        return true;
    }

    static void appendUtf8(std::string* out, uint32_t c) {
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | c >> 6));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | c >> 12));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | c >> 18));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    // UTF-16 big-endian text to UTF-8; unpaired surrogates and NULs make it invalid.
    static bool utf16ToUtf8(const unsigned char* p, uint64_t units, std::string* out) {
        out->clear();
        for (uint64_t i = 0; i < units; ++i) {
            uint32_t c = static_cast<uint32_t>(p[2 * i] << 8 | p[2 * i + 1]);
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 >= units) return false;
                const uint32_t low = static_cast<uint32_t>(p[2 * i + 2] << 8 | p[2 * i + 3]);
                if (low < 0xDC00 || low > 0xDFFF) return false;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0) {
                return false;
            }
            appendUtf8(out, c);
        }
        return true;
    }

    static std::string isoDate(double secondsSince2001) {
        const double seconds = secondsSince2001 + kDateEpochOffset;
        if (!(seconds > -1e15 && seconds < 1e15)) return "";
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm parts{};
        if (!::gmtime_r(&t, &parts)) return "";
        char text[32];
        const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return std::string(text, n);
    }

    // Takes `bytes` from the budget; false once it is spent.
    bool spend(uint64_t bytes) {
        if (bytes > _budget) return false;
        _budget -= bytes;
        return true;
    }

    // Value: `out` holds the object. Skipped: a well-formed object with no
    // form in the object model (null, fill, UID, set), which the enclosing
    // array or dictionary leaves out. Failed: the file is malformed.
    enum class Result { Value, Skipped, Failed };

    Result readObject(uint64_t ref, int depth, PlistObject* out) {
        if (depth > kMaxDepth || !spend(sizeof(PlistObject))) return Result::Failed;
        uint64_t offset = 0;
        if (!objectOffset(ref, &offset)) return Result::Failed;
        const unsigned char marker = _bytes[offset++];
        const unsigned nibble = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x00 || marker == 0x0F) {
                    return Result::Skipped;
                }
                if (marker != 0x08 && marker != 0x09) return Result::Failed;
                *out = PlistObject::makeBoolean(marker == 0x09);
                return Result::Value;
            case 0x1: {
                // 1, 2, 4 or 8 bytes (8 signed); a 16-byte integer keeps its low 64 bits.
                if (nibble > 4) return Result::Failed;
                const uint64_t width = uint64_t{1} << nibble;
                if (!inObjects(offset, width)) return Result::Failed;
                const size_t skip = width > 8 ? static_cast<size_t>(width - 8) : 0;
                const uint64_t v = bigEndian(_bytes + offset + skip, static_cast<size_t>(width - skip));
                *out = PlistObject::makeInteger(static_cast<int64_t>(v));
                return Result::Value;
            }
            case 0x2: {
                if (nibble != 2 && nibble != 3) return Result::Failed;
                const uint64_t width = uint64_t{1} << nibble;
                if (!inObjects(offset, width)) return Result::Failed;
                const uint64_t bits = bigEndian(_bytes + offset, static_cast<size_t>(width));
                if (width == 4) {
                    float f;
                    const uint32_t narrow = static_cast<uint32_t>(bits);
                    std::memcpy(&f, &narrow, sizeof f);
                    *out = PlistObject::makeReal(static_cast<double>(f));
                    out->singlePrecision = true;
                } else {
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    *out = PlistObject::makeReal(d);
                }
                return Result::Value;
            }
            case 0x3: {
                if (marker != 0x33 || !inObjects(offset, 8)) return Result::Failed;
                const uint64_t bits = bigEndian(_bytes + offset, 8);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                PlistObject date;
                date.type = PlistObject::Type::Date;
                date.text = isoDate(d);
                *out = std::move(date);
                return Result::Value;
            }
            case 0x4: {
                uint64_t count = 0;
                if (!readCount(&offset, nibble, &count) || !inObjects(offset, count) || !spend(count)) {
                    return Result::Failed;
                }
                *out = PlistObject::makeData(std::vector<unsigned char>(_bytes + offset, _bytes + offset + count));
                return Result::Value;
            }
            case 0x5: {
                uint64_t count = 0;
                if (!readCount(&offset, nibble, &count) || !inObjects(offset, count) || !spend(count)) {
                    return Result::Failed;
                }
                // ASCII as marked; a NUL has no place in a property-list text.
                for (uint64_t i = 0; i < count; ++i) {
                    if (_bytes[offset + i] == 0 || _bytes[offset + i] >= 0x80) return Result::Failed;
                }
                *out = PlistObject::makeString(
                    std::string(reinterpret_cast<const char*>(_bytes + offset), static_cast<size_t>(count)));
                return Result::Value;
            }
            case 0x6: {
                uint64_t count = 0;
                // Up to three bytes of UTF-8 per UTF-16 unit.
                if (!readCount(&offset, nibble, &count) || count > _tableOffset || !inObjects(offset, count * 2) ||
                    !spend(count * 3)) {
                    return Result::Failed;
                }
                std::string text;
                if (!utf16ToUtf8(_bytes + offset, count, &text)) return Result::Failed;
                *out = PlistObject::makeString(std::move(text));
                return Result::Value;
            }
            case 0xA: {
                uint64_t count = 0;
                std::vector<uint64_t> refs;
                if (!readCount(&offset, nibble, &count) || !readRefs(offset, count, &refs)) return Result::Failed;
                if (!spend(count * sizeof(PlistObject))) return Result::Failed;
                PlistObject array = PlistObject::makeArray();
                array.array.reserve(refs.size());
                for (const uint64_t element : refs) {
                    PlistObject value;
                    const Result r = readObject(element, depth + 1, &value);
                    if (r == Result::Failed) return Result::Failed;
                    if (r == Result::Value) array.array.push_back(std::move(value));
                }
                *out = std::move(array);
                return Result::Value;
            }
            case 0x8: {
                // A UID of nibble + 1 bytes.
                if (!inObjects(offset, uint64_t{nibble} + 1)) return Result::Failed;
                return Result::Skipped;
            }
            case 0xC: {
                // A set: its members are never read, only its bounds checked.
                uint64_t count = 0;
                if (!readCount(&offset, nibble, &count) || count > (_tableOffset - offset) / _refSize) {
                    return Result::Failed;
                }
                return Result::Skipped;
            }
            case 0xD: {
                uint64_t count = 0;
                std::vector<uint64_t> refs;
                if (!readCount(&offset, nibble, &count) || count > std::numeric_limits<uint64_t>::max() / 2 ||
                    !readRefs(offset, count * 2, &refs) ||
                    !spend(count * sizeof(std::pair<std::string, PlistObject>))) {
                    return Result::Failed;
                }
                PlistObject dictionary = PlistObject::makeDictionary();
                dictionary.dictionary.reserve(static_cast<size_t>(count));
                for (uint64_t i = 0; i < count; ++i) {
                    PlistObject key;
                    if (readObject(refs[i], depth + 1, &key) != Result::Value ||
                        key.type != PlistObject::Type::String) {
                        return Result::Failed;
                    }
                    PlistObject value;
                    const Result r = readObject(refs[count + i], depth + 1, &value);
                    if (r == Result::Failed) return Result::Failed;
                    if (r == Result::Value) dictionary.dictionary.emplace_back(std::move(key.text), std::move(value));
                }
                *out = std::move(dictionary);
                return Result::Value;
            }
            default:
                return Result::Failed;
        }
    }

    const unsigned char* _bytes;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objectCount = 0;
    const unsigned char* _table = nullptr;
    uint64_t _tableOffset = 0;
    uint64_t _budget = 0;
};

}  // namespace

bool isBinary(const char* bytes, size_t size) {
    return bytes && size >= kHeaderLength && std::memcmp(bytes, "bplist00", kHeaderLength) == 0;
}

bool parseBinary(const char* bytes, size_t size, PlistObject* root) {
    if (!bytes || !root) return false;
    PlistObject result;
    BinaryReader reader(reinterpret_cast<const unsigned char*>(bytes), size);
    if (!reader.read(&result)) return false;
    *root = std::move(result);
    return true;
}

}  // namespace plist
}  // namespace tessel
