/*
 * Reads little-endian linear-PCM WAV data, from a memory block or a file on disk, into PcmData.
 * Both paths go through parseWaveHeader, which walks the RIFF chunks through a WaveByteReader
 * callback and a context pointer, so the same checks run over memory or a FILE. It fills WaveInfo
 * with the format and with the offset and size of the first data chunk. The callers then cap that
 * size at kAuMaxDecodedBytes and copy only the data chunk's bytes. Every refusal goes through
 * fail, which logs one line and returns false, and out is written only after all checks pass.
 */
#include "tessel/audio/wav_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "tessel/core/log.h"

namespace tessel {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the KSDATAFORMAT_SUBTYPE_PCM GUID that follows its first two bytes.
constexpr uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Building values byte by byte keeps these reads independent of host endianness and alignment.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool fail(const std::string& what, const char* why) {
    log("audio: %s is not a playable WAV file: %s", what.c_str(), why);
    return false;
}

// fmt holds at most the first 40 bytes of the chunk, while size is the chunk's declared size.
// Fields sit at offsets 0 (tag), 2 (channels), 4 (rate), 12 (block align) and 14 (bits).
bool readFmt(const uint8_t* fmt, uint32_t size, const std::string& what, WaveInfo& info) {
    if (size < 16) return fail(what, "format chunk too short");
    uint16_t tag = le16(fmt);
    if (tag == kFormatExtensible) {
        if (size < 40) return fail(what, "extensible format chunk too short");
        // In the extensible form the sub-format GUID starts at offset 24: its first two bytes must
        // equal the PCM tag, and the remaining 14 must match the table.
        if (le16(fmt + 24) != kFormatPcm || std::memcmp(fmt + 26, kPcmSubFormatTail, 14) != 0)
            return fail(what, "not linear PCM");
    } else if (tag != kFormatPcm) {
        return fail(what, "not linear PCM");
    }
    info.channels = le16(fmt + 2);
    uint32_t rate = le32(fmt + 4);
    info.blockAlign = le16(fmt + 12);
    info.bitsPerSample = le16(fmt + 14);
    if (info.channels < 1 || info.channels > 2) return fail(what, "only one or two channels are played");
    if (info.bitsPerSample != 8 && info.bitsPerSample != 16) return fail(what, "only 8 or 16 bits are played");
    if (rate < static_cast<uint32_t>(kWaveMinRate) || rate > static_cast<uint32_t>(kWaveMaxRate))
        return fail(what, "sample rate out of range");
    info.sampleRate = static_cast<int>(rate);
    // For example, stereo 16-bit needs 2 * 16 / 8 = 4 bytes per frame. Channels and bits are
    // checked first, so a value that passes here is never 0.
    if (info.blockAlign != info.channels * info.bitsPerSample / 8) return fail(what, "block align does not match");
    return true;
}

}  // namespace

bool parseWaveHeader(WaveByteReader read, void* context, uint64_t fileSize, const std::string& what,
                     WaveInfo& info) {
    // Resetting first means no field from an earlier parse survives a failure.
    info = WaveInfo();
    uint8_t riff[12];
    if (fileSize < sizeof riff || !read(context, 0, riff, sizeof riff)) return fail(what, "truncated header");
    // RIFX is the big-endian form of RIFF; it is refused by name, before the general header check.
    if (std::memcmp(riff, "RIFX", 4) == 0) return fail(what, "big-endian samples");
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail(what, "no RIFF/WAVE header");
    // The RIFF size may understate or overstate the file; the file's real
    // size is what bounds every chunk.
    bool haveFmt = false;
    uint64_t offset = sizeof riff;
    // The walk needs room for a full eight-byte chunk header; trailing bytes shorter than that end
    // it.
    while (offset + 8 <= fileSize) {
        uint8_t header[8];
        if (!read(context, offset, header, sizeof header)) return fail(what, "truncated chunk header");
        uint32_t chunkSize = le32(header + 4);
        uint64_t body = offset + 8;
        // The loop condition keeps body at most fileSize, so this subtraction cannot wrap.
        if (chunkSize > fileSize - body) return fail(what, "chunk reaches beyond the end of the file");
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (haveFmt) return fail(what, "two format chunks");
            uint8_t fmt[40] = {};
            // A short chunk leaves the rest of fmt zeroed. readFmt checks the declared size before
            // looking past byte 16 or byte 40.
            uint32_t wanted = chunkSize < sizeof fmt ? chunkSize : static_cast<uint32_t>(sizeof fmt);
            if (!read(context, body, fmt, wanted)) return fail(what, "truncated format chunk");
            if (!readFmt(fmt, chunkSize, what, info)) return false;
            haveFmt = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFmt) return fail(what, "data before format");
            info.dataOffset = body;
            // A partial trailing frame is trimmed: with blockAlign 4, a 1003-byte chunk gives
            // 1000. The first data chunk after the format chunk ends the walk.
            info.dataSize = chunkSize - chunkSize % static_cast<uint32_t>(info.blockAlign);
            if (info.dataSize == 0) return fail(what, "no samples");
            return true;
        }
        // Chunks are padded to an even size.
        offset = body + chunkSize + (chunkSize & 1u);
    }
    // The message names whichever chunk never appeared.
    return fail(what, haveFmt ? "no data chunk" : "no format chunk");
}

namespace {

struct MemoryFile {
    const uint8_t* bytes;
    std::size_t size;
};

bool readMemory(void* context, uint64_t offset, void* out, std::size_t size) {
    auto* file = static_cast<MemoryFile*>(context);
    // Testing the offset first keeps file->size - offset from wrapping.
    if (offset > file->size || size > file->size - offset) return false;
    std::memcpy(out, file->bytes + offset, size);
    return true;
}

bool readStdio(void* context, uint64_t offset, void* out, std::size_t size) {
    auto* file = static_cast<std::FILE*>(context);
    // The parser reads at scattered offsets, so every call seeks; a short read counts as a
    // failure.
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file) == size;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool decodeWave(const uint8_t* bytes, std::size_t size, const std::string& what, PcmData& out) {
    MemoryFile file{bytes, size};
    WaveInfo info;
    if (!parseWaveHeader(readMemory, &file, size, what, info)) return false;
    if (info.dataSize > kAuMaxDecodedBytes) return fail(what, "too long for a sound effect");
    // parseWaveHeader already bounded the data chunk by size, so this range lies inside bytes.
    out.samples.assign(bytes + info.dataOffset, bytes + info.dataOffset + info.dataSize);
    out.format = info.format();
    out.frequency = info.sampleRate;
    return true;
}

bool readWaveFileData(const std::string& path, PcmData& out) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // Only an open failure logs its own line instead of going through fail.
        log("audio: cannot open %s", path.c_str());
        return false;
    }
    struct stat st {};
    // Only regular files pass, because st_size becomes the file size that bounds every chunk in
    // the parser.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return fail(path, "not a regular file");
    WaveInfo info;
    if (!parseWaveHeader(readStdio, file.get(), static_cast<uint64_t>(st.st_size), path, info)) return false;
    if (info.dataSize > kAuMaxDecodedBytes) return fail(path, "too long for a sound effect");
    // The samples go into a local vector and move into out only after the read succeeds, so out is
    // untouched on failure.
    std::vector<uint8_t> samples(static_cast<std::size_t>(info.dataSize));
    if (!readStdio(file.get(), info.dataOffset, samples.data(), samples.size()))
        return fail(path, "read error");
    out.samples = std::move(samples);
    out.format = info.format();
    out.frequency = info.sampleRate;
    return true;
}

}  // namespace tessel
