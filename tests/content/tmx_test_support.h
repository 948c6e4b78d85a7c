/*
 * Builds TMX text for the tests. tmxMap wraps a body in a map element, tmxLayer wraps the data
 * element from tmxData, and tmxTileset writes an inline tileset. Callers concatenate these strings
 * and sometimes patch them with find and replace, so the exact attribute text matters. tmxData
 * writes GIDs as tile elements, as CSV, or as little-endian bytes in base64, either plain or first
 * deflated into a zlib or gzip stream.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/platform/linux/plist.h"

namespace tessel {
namespace test {

// Layer data in the forms the tile-map editor writes.
enum class TmxEncoding { Xml, Base64, Zlib, Gzip, Csv };

// Four bytes per GID, lowest byte first: 0x80000001 becomes 01 00 00 80.
inline std::vector<unsigned char> littleEndianGids(const std::vector<uint32_t>& gids) {
    std::vector<unsigned char> bytes;
    for (uint32_t gid : gids) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(gid >> shift));
    }
    return bytes;
}

// windowBits 15 gives a zlib stream, 15 + 16 a gzip one.
inline std::vector<unsigned char> deflateBytes(const std::vector<unsigned char>& data, int windowBits) {
    // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is zlib's worst case for this input and these settings; with 32 spare bytes on
    // top, a single Z_FINISH call has room for the whole stream.
    std::vector<unsigned char> out(deflateBound(&s, static_cast<uLong>(data.size())) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    // total_out is how many bytes deflate wrote, and the rest of the buffer is cut off.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

inline std::string base64Of(const std::vector<unsigned char>& bytes) {
    return plist::base64Encode(bytes.data(), bytes.size());
}

// A <data> element holding the GIDs, indented and broken into lines as the
// editor writes it.
inline std::string tmxData(const std::vector<uint32_t>& gids, TmxEncoding encoding) {
    std::string out;
    switch (encoding) {
        case TmxEncoding::Xml:
            out = "  <data>\n";
            for (uint32_t gid : gids) out += "   <tile gid=\"" + std::to_string(gid) + "\"/>\n";
            return out + "  </data>\n";
        case TmxEncoding::Csv:
            out = "  <data encoding=\"csv\">\n";
            // Values are separated by commas, with none after the last, all on one line.
            for (size_t i = 0; i < gids.size(); ++i) out += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "");
            return out + "\n</data>\n";
        case TmxEncoding::Base64:
            return "  <data encoding=\"base64\">\n   " + base64Of(littleEndianGids(gids)) + "\n  </data>\n";
        case TmxEncoding::Zlib:
            return "  <data encoding=\"base64\" compression=\"zlib\">\n   " +
                   base64Of(deflateBytes(littleEndianGids(gids), 15)) + "\n  </data>\n";
        case TmxEncoding::Gzip:
            return "  <data encoding=\"base64\" compression=\"gzip\">\n   " +
                   base64Of(deflateBytes(littleEndianGids(gids), 15 + 16)) + "\n  </data>\n";
    }
    // Reached only for a value outside the enumerators.
    return out;
}

inline std::string tmxLayer(const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                            TmxEncoding encoding, const std::string& extraAttributes = "",
                            const std::string& properties = "") {
    // One counter serves the whole process, so layer ids keep rising across layers, maps and
    // tests.
    static int id = 0;
    return " <layer id=\"" + std::to_string(++id) + "\" name=\"" + name + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"" + extraAttributes + ">\n" + properties +
           tmxData(gids, encoding) + " </layer>\n";
}

inline std::string tmxMap(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                          const std::string& body) {
    // nextlayerid and nextobjectid are fixed text, whatever the body holds.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" tiledversion=\"1.10.2\" "
           "orientation=\"" +
           orientation + "\" renderorder=\"right-down\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" tilewidth=\"" + std::to_string(tileWidth) + "\" tileheight=\"" +
           std::to_string(tileHeight) + "\" infinite=\"0\" nextlayerid=\"4\" nextobjectid=\"1\">\n" + body +
           "</map>\n";
}

// An inline tileset of tiles.png (width x height pixels).
inline std::string tmxTileset(int firstGid, int tile, int imageWidth, int imageHeight,
                              const std::string& image = "tiles.png", int spacing = 0, int margin = 0) {
    // tilecount and columns are written as 16 and 4, whatever sizes are passed in.
    return " <tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"tiles\" tilewidth=\"" +
           std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\" spacing=\"" +
           std::to_string(spacing) + "\" margin=\"" + std::to_string(margin) + "\" tilecount=\"16\" columns=\"4\">\n"
           "  <image source=\"" + image + "\" width=\"" + std::to_string(imageWidth) + "\" height=\"" +
           std::to_string(imageHeight) + "\"/>\n </tileset>\n";
}

}  // namespace test
}  // namespace tessel
