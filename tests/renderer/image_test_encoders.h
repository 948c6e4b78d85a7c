/*
 * Turns raw pixel buffers into PNG, JPEG, TIFF and lossless WebP file bytes, each through its own
 * library, and returns every file as a Bytes vector. PNG goes through a write callback that
 * appends to the vector. JPEG and WebP go through memory buffers that the library allocates and
 * that are copied out and freed here. TIFF goes through a temporary file that is written, read
 * back and removed. Every function expects tightly packed rows with no padding between them.
 */
#pragma once

// Encoders for test fixtures: each image format is written by its own
// library, so the decoder under test meets files as real tools make them.
#include <cstdio>
#include <cstdlib>
// libjpeg's header needs FILE declared first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace tessel::test {

using Bytes = std::vector<unsigned char>;

// The constructor defaults match the field defaults. palette and transparency stay empty unless a
// caller fills them, and encodePNG writes PLTE and tRNS chunks only when they are non-empty.
struct PngOptions {
    PngOptions(int type = PNG_COLOR_TYPE_RGB_ALPHA, int depth = 8, bool interlace = false)
        : colourType(type), bitDepth(depth), interlaced(interlace) {}
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes transparency;  // tRNS entries for a palette image
};

// libpng write callback: the io pointer is the Bytes handed to png_set_write_fn, so each chunk
// libpng emits is appended in order. No flush callback is needed for an in-memory target.
inline void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// `rows` holds height rows of packed samples in the file's own layout.
inline Bytes encodePNG(int width, int height, const Bytes& rows, const PngOptions& options) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    // The colour type and bit depth pair must be one PNG allows, such as a palette image at depth
    // 8. Adam7 interlacing is applied by png_write_image from whole rows.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 options.colourType, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE and tRNS are set after IHDR and before png_write_info, so they are written in the
    // header ahead of the image data.
    if (!options.palette.empty()) {
        png_set_PLTE(png, info, options.palette.data(), static_cast<int>(options.palette.size()));
    }
    if (!options.transparency.empty()) {
        // A null colour argument gives tRNS one alpha byte per palette entry, in palette order.
        png_set_tRNS(png, info, options.transparency.data(), static_cast<int>(options.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    // Row size comes from the buffer size, so height must be non-zero. For example, 4 x 2 RGBA at
    // depth 8 is 32 bytes / 2 = 16 bytes per row.
    const size_t rowBytes = rows.size() / static_cast<size_t>(height);
    std::vector<png_bytep> pointers;
    // The cast is needed because libpng's row pointer type is non-const.
    for (int y = 0; y < height; ++y) pointers.push_back(const_cast<png_bytep>(rows.data() + y * rowBytes));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    // Frees both structs; out already holds the complete file by this point.
    png_destroy_write_struct(&png, &info);
    return out;
}

// A component count of 1 encodes grayscale; any other count is declared as RGB. Quality 100 with
// forced baseline tables is still lossy JPEG.
inline Bytes encodeJPEG(int width, int height, int components, const Bytes& pixels) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be attached before jpeg_create_compress, which uses it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size by the time compression finishes; the bytes are
    // copied out and the buffer is released with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // The input colour space must be set before jpeg_set_defaults, because the defaults are chosen
    // from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // next_scanline advances by one on each write, so the row offset is scanline * width *
        // components. For example, width 4 with RGB puts row 2 at byte 24.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Writes an RGBA TIFF (associated alpha) into a temporary file and reads it back.
inline Bytes encodeTIFF(int width, int height, const Bytes& rgba) {
    // mkstemp needs a writable array; it replaces the XXXXXX and creates the file. The descriptor
    // is closed at once because libtiff reopens the file by path.
    char path[] = "/tmp/tessel_tiff_XXXXXX";
    const int fd = mkstemp(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns Bytes.
    EXPECT_GE(fd, 0);
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
    // The fourth sample is declared as associated (premultiplied) alpha.
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    // The whole image goes in one strip; the scanlines are written in order 0 to height - 1, plane
    // 0.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<unsigned char*>(rgba.data() + y * width * 4), static_cast<uint32_t>(y), 0);
    }
    // Closing flushes the file and must happen before it is read back.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return out;
}

inline Bytes encodeWebPLossless(int width, int height, const Bytes& rgba) {
    uint8_t* buffer = nullptr;
    // The stride is width * 4 bytes. libwebp allocates buffer, which is copied and then released
    // with WebPFree.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &buffer);
    Bytes out(buffer, buffer + size);
    WebPFree(buffer);
    return out;
}

}  // namespace tessel::test
