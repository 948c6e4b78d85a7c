/*
 * Turns a parsed TGA record into an Image. It accepts true-colour data at 32, 24 or 16 bits and
 * 8-bit grayscale, and moves the record's pixel bytes in only when their count matches the
 * declared size exactly.
 */
#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_decoders/tga.h"

namespace tessel {

bool Image::initFromTGA(TGARecord& record) {
    using PF = Texture2D::PixelFormat;
    clearPixels();
    if (record.status != kTGAOk) return false;
    PF format = PF::NONE;
    // Types 2 and 10 are true-colour, uncompressed and run-length. Since the size is checked
    // against the raw pixel count, the record's data must already be expanded.
    if (record.type == 2 || record.type == 10) {
        switch (record.pixelDepth) {
        case 32: format = PF::RGBA8888; break;
        case 24: format = PF::RGB888; break;
        case 16: format = PF::RGBA5551; break;  // taken as stored
        default: break;
        }
    } else if (record.type == 3 && record.pixelDepth == 8) {
        format = PF::L8;
    }
    const size_t expected = static_cast<size_t>(record.width > 0 ? record.width : 0) *
                            static_cast<size_t>(record.height > 0 ? record.height : 0) * record.pixelDepth / 8;
    if (format == PF::NONE || expected == 0 || record.imageData.size() != expected) {
        reportFailure("TGA of type %d with %d bits per pixel is not supported", record.type, record.pixelDepth);
        // The record's pixels are cleared on failure and moved out on success, so the record never
        // keeps them after this call.
        record.imageData.clear();
        return false;
    }
    _renderFormat = format;
    _width = record.width;
    _height = record.height;
    _data = std::move(record.imageData);
    _dataLength = static_cast<ssize_t>(_data.size());
    _fileType = Format::TGA;
    // TGA alpha is treated as straight.
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
