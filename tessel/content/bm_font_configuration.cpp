/*
 * Builds a bitmap-font description from the bytes of a font description file. Bytes that begin
 * with "BMF" go to the binary block reader, and anything else goes to the line-based text reader.
 * Both readers fill the same state: characters pass through addDefinition, which keeps the
 * definition list, its id index and the character set in step, while kerning pairs, the common
 * line height and the resolved page-image path are stored directly. create reads the file through
 * FileUtils and hands the bytes to createFromData, which deletes the object when parsing fails and
 * autoreleases it otherwise.
 */
#include "tessel/content/bm_font_configuration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "tessel/content/font_fnt.h"
#include "tessel/core/data.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"

namespace tessel {

namespace {

// Text lines are cut to this many characters before parsing, so a key that lies past it on a long
// line is not seen.
constexpr std::size_t kMaxLineLength = 511;
// Caps the page name taken from between the quotes of a text page line.
constexpr std::size_t kMaxPageNameLength = 254;
// Each binary block starts with a one-byte type and a four-byte little-endian size, and that size
// counts only the bytes after this header.
constexpr std::size_t kBlockHeaderSize = 5;
// Character records are read in whole steps of this size, so the trailing bytes of a block that do
// not fill a record are skipped.
constexpr std::size_t kCharRecordSize = 20;
// A kerning record holds two 32-bit character ids followed by a 16-bit signed amount, which is
// exactly 10 bytes.
constexpr std::size_t kKerningRecordSize = 10;

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Little-endian, built from unsigned 32-bit pieces so that the shift into the top byte stays
// unsigned.
uint32_t read32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A line shorter than the prefix compares unequal, so it never matches.
bool startsWith(const std::string& line, const char* prefix) { return line.compare(0, std::strlen(prefix), prefix) == 0; }

// Reads the value after `key`, searching from `from`; moves `from` to where
// the key was found. A missing key leaves the value and `from` alone.
template <typename T>
void readKey(const std::string& line, const char* key, const char* format, T& value, std::size_t& from) {
    const std::size_t found = line.find(key, from);
    if (found == std::string::npos) return;
    // Later keys are searched from here on, so the caller must read keys in the order the line
    // gives them.
    from = found;
    T read{};
    // A value that does not parse leaves `value` as it was, so the caller's default stays.
    if (std::sscanf(line.c_str() + found + std::strlen(key), format, &read) == 1) value = read;
}

}  // namespace

// Returns null when FileUtils has no instance or the file yields no data; otherwise the result is
// whatever createFromData returns.
BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    const Data data = files->getDataFromFile(fntFile);
    if (data.isNull()) {
        log("BMFontConfiguration: cannot read %s", fntFile.c_str());
        return nullptr;
    }
    return createFromData(data.getBytes(), static_cast<std::size_t>(data.getSize()), fntFile);
}

BMFontConfiguration* BMFontConfiguration::createFromData(const unsigned char* bytes, std::size_t size,
                                                         const std::string& fntFile) {
    // Null or empty input gives no configuration.
    if (!bytes || size == 0) return nullptr;
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (!configuration) return nullptr;
    // Input shorter than three bytes always goes to the text reader.
    const bool binary = size >= 3 && std::memcmp(bytes, "BMF", 3) == 0;
    const bool parsed =
        binary ? configuration->parseBinary(bytes, size, fntFile) : configuration->parseText(bytes, size, fntFile);
    if (!parsed) {
        delete configuration;
        return nullptr;
    }
    // Only a successful parse is autoreleased; a failed object is deleted directly because nothing
    // else refers to it.
    configuration->autorelease();
    return configuration;
}

// Looks the id up in the index and returns the address of that slot in _definitions; an unknown id
// gives null.
const BMFontDef* BMFontConfiguration::getDefinition(uint32_t id) const {
    auto it = _definitionIndex.find(id);
    return it == _definitionIndex.end() ? nullptr : &_definitions[it->second];
}

// A repeated id overwrites the earlier entry in place, so the list keeps the position of the first
// appearance and the values of the last. For example, ids 65, 66, 65 give two entries with 65
// first.
void BMFontConfiguration::addDefinition(const BMFontDef& definition) {
    auto it = _definitionIndex.find(definition.id);
    if (it != _definitionIndex.end()) {
        _definitions[it->second] = definition;
    } else {
        _definitionIndex.emplace(definition.id, _definitions.size());
        _definitions.push_back(definition);
    }
    _characterSet.insert(definition.id);
}

bool BMFontConfiguration::parseText(const unsigned char* bytes, std::size_t size, const std::string& fntFile) {
    // The text ends at its first zero byte; an empty text holds nothing.
    const auto* text = reinterpret_cast<const char*>(bytes);
    const std::size_t length = strnlen(text, size);
    if (length == 0) return false;
    std::size_t position = 0;
    // Only lines that end with a newline are read.
    while (position < length) {
        const void* newline = std::memchr(text + position, '\n', length - position);
        if (!newline) break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - text);
        // A trailing carriage return stays in the line; the prefix tests and number reads are not
        // affected by it.
        parseTextLine(std::string(text + position, std::min(end - position, kMaxLineLength)), fntFile);
        position = end + 1;
    }
    // Returns true even when no line matched, so a text that holds no character still yields a
    // configuration.
    return true;
}

void BMFontConfiguration::parseTextLine(const std::string& line, const std::string& fntFile) {
    if (startsWith(line, "info face")) return;
    if (startsWith(line, "common lineHeight")) {
        std::size_t from = 0;
        readKey(line, "lineHeight=", "%d", _commonHeight, from);
        return;
    }
    // The name is taken from between the first two double quotes and resolved beside fntFile. Each
    // page line overwrites _atlasName, so the last one wins.
    if (startsWith(line, "page id")) {
        const std::size_t open = line.find('"');
        if (open == std::string::npos) return;
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos) return;
        const std::string name = line.substr(open + 1, std::min(close - open - 1, kMaxPageNameLength));
        if (FileUtils* files = FileUtils::getInstance()) _atlasName = files->fullPathFromRelativeFile(name, fntFile);
        return;
    }
    // This test must come before the "char" test, which would otherwise take this count line as a
    // character.
    if (startsWith(line, "chars c")) return;
    if (startsWith(line, "char")) {
        BMFontDef definition;
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        std::size_t from = 0;
        // Keys that are missing keep zero, so a line without "id=" adds or overwrites character 0.
        readKey(line, "id=", "%u", definition.id, from);
        readKey(line, "x=", "%f", x, from);
        readKey(line, "y=", "%f", y, from);
        readKey(line, "width=", "%f", width, from);
        readKey(line, "height=", "%f", height, from);
        readKey(line, "xoffset=", "%hd", definition.xOffset, from);
        readKey(line, "yoffset=", "%hd", definition.yOffset, from);
        readKey(line, "xadvance=", "%hd", definition.xAdvance, from);
        definition.rect = Rect(x, y, width, height);
        addDefinition(definition);
        return;
    }
    // Amounts are keyed by kerningKey. For example, first 65 and second 86 give 0x00410056, and a
    // later line for the same pair replaces the earlier amount.
    if (startsWith(line, "kerning first")) {
        int first = 0;
        int second = 0;
        int amount = 0;
        std::size_t from = 0;
        readKey(line, "first=", "%d", first, from);
        readKey(line, "second=", "%d", second, from);
        readKey(line, "amount=", "%d", amount, from);
        _kernings[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    }
}

bool BMFontConfiguration::parseBinary(const unsigned char* bytes, std::size_t size, const std::string& fntFile) {
    // Skips the four-byte signature: "BMF" plus one byte that is not checked.
    std::size_t position = 4;
    while (position < size) {
        if (size - position < kBlockHeaderSize) {
            log("BMFontConfiguration: %s ends inside a block header", fntFile.c_str());
            return false;
        }
        const unsigned type = bytes[position];
        const uint32_t blockSize = read32(bytes + position + 1);
        position += kBlockHeaderSize;
        // The size is compared against the bytes left rather than added to position, so this sum
        // cannot overflow.
        if (blockSize > size - position) {
            log("BMFontConfiguration: a block of %s runs past the end of the file (%u bytes, %zu left)",
                fntFile.c_str(), blockSize, size - position);
            return false;
        }
        const unsigned char* block = bytes + position;
        switch (type) {
            // The first two bytes of a type-2 block give the line height; the rest of the block is
            // not read.
            case 2:
                if (blockSize < 2) {
                    log("BMFontConfiguration: the common block of %s is too short", fntFile.c_str());
                    return false;
                }
                _commonHeight = read16(block);
                break;
            // The page name ends at its first zero byte or at the block's end. A later type-3
            // block replaces _atlasName.
            case 3: {
                const auto* name = reinterpret_cast<const char*>(block);
                const std::string page(name, strnlen(name, blockSize));
                if (FileUtils* files = FileUtils::getInstance()) {
                    _atlasName = files->fullPathFromRelativeFile(page, fntFile);
                }
                break;
            }
            case 4:
                // A type-4 record holds the id in 4 bytes, then x, y, width and height in 2 bytes
                // each, then the signed x offset, y offset and advance; its last two bytes are
                // unread. A 45-byte block gives two records and ignores its last 5 bytes.
                for (std::size_t i = 0; i < blockSize / kCharRecordSize; ++i) {
                    const unsigned char* record = block + i * kCharRecordSize;
                    BMFontDef definition;
                    definition.id = read32(record);
                    definition.rect = Rect(read16(record + 4), read16(record + 6), read16(record + 8),
                                           read16(record + 10));
                    definition.xOffset = static_cast<int16_t>(read16(record + 12));
                    definition.yOffset = static_cast<int16_t>(read16(record + 14));
                    definition.xAdvance = static_cast<int16_t>(read16(record + 16));
                    addDefinition(definition);
                }
                break;
            case 5:
                // In type-5 blocks, a repeated pair overwrites the amount stored earlier.
                for (std::size_t i = 0; i < blockSize / kKerningRecordSize; ++i) {
                    const unsigned char* record = block + i * kKerningRecordSize;
                    _kernings[kerningKey(read32(record), read32(record + 4))] =
                        static_cast<int16_t>(read16(record + 8));
                }
                break;
            // Any other block type is skipped by its size.
            default:
                break;
        }
        // Stepping by blockSize puts the reader at the next header whichever case ran.
        position += blockSize;
    }
    return true;
}

}  // namespace tessel
