/*
 * Converts levels to and from the game's Tiled map text and renders pictures as PNG. writeTmx
 * stores the palette, minimum and hints as map properties, and the cells as a tile layer of 32-bit
 * little-endian tile ids, zlib-compressed and base64-encoded. readTmx undoes each stage with
 * tinyxml2, the local base64 decoder and zlib's uncompress. writePicture and writeTileStrip fill
 * an RGB buffer from kPalette and pass it to encodePng, which streams libpng output into memory
 * through pngToVector.
 */
#include "level_files.h"

#include "palette.h"

#include <png.h>
#include <tinyxml2.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace flood_levels {
namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes whole 3-byte groups to 4 characters, then pads the tail: one leftover byte gives two
// characters and ==, two give three characters and =. Example: 4 input bytes give 8 characters.
std::string base64Encode(const std::vector<unsigned char>& in) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < in.size()) {
        const unsigned v = (in[i] << 16) | (i + 1 < in.size() ? in[i + 1] << 8 : 0);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Appends to out without clearing it. Whitespace is skipped and the first = ends the input. Each
// character adds 6 bits and a byte is emitted whenever 8 are pending, so 4 characters yield 3
// bytes; leftover bits under 8 are dropped.
bool base64Decode(const std::string& in, std::vector<unsigned char>& out) {
    unsigned acc = 0;
    int bits = 0;
    for (char ch : in) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        if (ch == '=') break;
        const char* p = std::strchr(kBase64, ch);
        // strchr also matches the string's terminating null, so a null character is refused
        // explicitly.
        if (!p || ch == '\0') return false;
        // Only the lowest pending bits are ever read, so bits shifted out of acc's top do not
        // affect the output.
        acc = (acc << 6) | static_cast<unsigned>(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xff));
        }
    }
    return true;
}

// Example: cueKey(3, "color") is "cue3_color". writeTmx and readTmx both build names here, so they
// agree.
std::string cueKey(int i, const char* what) {
    return "cue" + std::to_string(i) + "_" + what;
}

// libpng write callback. The io pointer set by png_set_write_fn is the output vector, and each
// chunk is appended to it.
void pngToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<unsigned char> encodePng(int width, int height, const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the structs are freed and an empty
    // vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::string writeTmx(const Level& level) {
    const Grid& g = level.grid;
    std::vector<unsigned char> raw;
    // Each cell becomes a 4-byte little-endian tile id equal to its colour. With firstgid 1,
    // colour c selects the c-th tile of the strip.
    for (auto c : g.cells) {
        raw.push_back(c);
        raw.push_back(0);
        raw.push_back(0);
        raw.push_back(0);
    }
    // compressBound gives the worst-case size. compress2 sets packedSize to the bytes actually
    // written, and the buffer is trimmed to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::string order;
    // Palette joined with commas, for example 1,3,5.
    for (size_t i = 0; i < level.palette.size(); ++i) order += (i ? "," : "") + std::to_string(level.palette[i]);

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\""
        << g.columns << "\" height=\"" << g.rows << "\" tilewidth=\"" << kTileSize << "\" tileheight=\"" << kTileSize
        << "\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n"
        << " <properties>\n"
        << "  <property name=\"color_order\" value=\"" << order << "\"/>\n";
    // Hints are numbered from 1 and store a 1-based row,column; a step at row 2, column 6 is
    // written as 3,7.
    for (size_t i = 0; i < level.hints.size(); ++i) {
        const Move& m = level.hints[i];
        out << "  <property name=\"" << cueKey(static_cast<int>(i + 1), "color") << "\" type=\"int\" value=\"" << m.colour
            << "\"/>\n"
            << "  <property name=\"" << cueKey(static_cast<int>(i + 1), "row_column") << "\" value=\"" << m.row + 1 << ","
            << m.column + 1 << "\"/>\n";
    }
    out << "  <property name=\"step_number_min\" type=\"int\" value=\"" << level.minimum << "\"/>\n"
        << " </properties>\n"
        << " <tileset firstgid=\"1\" name=\"cells\" tilewidth=\"" << kTileSize << "\" tileheight=\"" << kTileSize
        << "\" tilecount=\"6\" columns=\"6\">\n"
        << "  <image source=\"tiledPng.png\" width=\"" << 6 * kTileSize << "\" height=\"" << kTileSize << "\"/>\n"
        << " </tileset>\n"
        << " <layer id=\"1\" name=\"layer\" width=\"" << g.columns << "\" height=\"" << g.rows << "\">\n"
        << "  <data encoding=\"base64\" compression=\"zlib\">\n   " << base64Encode(packed) << "\n  </data>\n"
        << " </layer>\n"
        << "</map>\n";
    return out.str();
}

bool readTmx(const std::string& text, Level& level, std::string& error) {
    // Reset first, so any property not found keeps its default.
    level = Level{};
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        error = "not XML";
        return false;
    }
    const auto* map = doc.FirstChildElement("map");
    if (!map) {
        error = "no map element";
        return false;
    }
    std::string order;
    // Indexed 1 to 6 to match the cue numbers, with slot 0 unused; a colour slot stays null when
    // its property is absent.
    const char* cueColour[7] = {};
    std::string cueCell[7];
    if (const auto* props = map->FirstChildElement("properties")) {
        for (const auto* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
            const std::string name = p->Attribute("name") ? p->Attribute("name") : "";
            const char* value = p->Attribute("value") ? p->Attribute("value") : "";
            if (name == "color_order") order = value;
            else if (name == "step_number_min") level.minimum = std::atoi(value);
            for (int i = 1; i <= 6; ++i) {
                if (name == cueKey(i, "color")) cueColour[i] = value;
                if (name == cueKey(i, "row_column")) cueCell[i] = value;
            }
        }
    }
    std::stringstream pieces(order);
    for (std::string piece; std::getline(pieces, piece, ',');)
        if (!piece.empty()) level.palette.push_back(std::atoi(piece.c_str()));
    // Hints are read in order and stop at the first missing cue number or at a colour below 1
    // (atoi gives 0 for non-numbers). cue1 to cue3 with no cue4 yields three hints.
    for (int i = 1; i <= 6 && cueColour[i] && std::atoi(cueColour[i]) >= 1; ++i) {
        Move m;
        m.colour = std::atoi(cueColour[i]);
        const auto comma = cueCell[i].find(',');
        if (comma == std::string::npos) {
            error = "hint step without a comma";
            return false;
        }
        // atoi stops at the comma, so the row is read from the start and the column from just
        // after it; both are turned back to 0-based.
        m.row = std::atoi(cueCell[i].c_str()) - 1;
        m.column = std::atoi(cueCell[i].c_str() + comma + 1) - 1;
        level.hints.push_back(m);
    }
    const auto* layer = map->FirstChildElement("layer");
    // Skips layers until the one named "layer"; any other layer is ignored.
    while (layer && std::strcmp(layer->Attribute("name") ? layer->Attribute("name") : "", "layer") != 0)
        layer = layer->NextSiblingElement("layer");
    const auto* data = layer ? layer->FirstChildElement("data") : nullptr;
    if (!data || !data->GetText()) {
        error = "no tile layer \"layer\" with data";
        return false;
    }
    Grid& g = level.grid;
    g.columns = layer->IntAttribute("width");
    g.rows = layer->IntAttribute("height");
    // Each side is limited to 1..64, which keeps the decompression buffer below small.
    if (g.columns <= 0 || g.rows <= 0 || g.columns > 64 || g.rows > 64) {
        error = "bad layer size";
        return false;
    }
    std::vector<unsigned char> packed;
    if (!base64Decode(data->GetText(), packed)) {
        error = "bad base64";
        return false;
    }
    // The decompressed data must be exactly 4 bytes per cell; a shorter or longer stream is
    // refused.
    std::vector<unsigned char> raw(static_cast<size_t>(g.columns) * g.rows * 4);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = "bad zlib data";
        return false;
    }
    // Keeps the low byte of each tile id, the colour that writeTmx wrote.
    for (size_t i = 0; i < raw.size(); i += 4) g.cells.push_back(raw[i]);
    return true;
}

std::vector<unsigned char> writePicture(const Grid& grid) {
    // Each cell becomes a kPicturePixels-square block, and the colour index wraps modulo the
    // palette size.
    const int w = grid.columns * kPicturePixels, h = grid.rows * kPicturePixels;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = kPalette[grid.at(x / kPicturePixels, y / kPicturePixels) % kPalette.size()];
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return encodePng(w, h, rgb);
}

std::vector<unsigned char> writeTileStrip() {
    const int w = 6 * kTileSize, h = kTileSize;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Tile x / kTileSize runs 0..5 and takes palette entries 1..6. So colour c, stored as
            // tile id c with firstgid 1, is drawn with kPalette[c].
            const Rgb c = kPalette[1 + x / kTileSize];
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return encodePng(w, h, rgb);
}

}  // namespace flood_levels
