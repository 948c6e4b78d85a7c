/*
 * Decodes MP3 data to 16-bit PCM with libmpg123, feeding the library through read and seek hooks
 * that serve either an open file or a byte range in memory. openFile or openMemory builds a fresh
 * Impl, and finishOpen then creates the handle, pins the output to the first frame's rate and
 * channel count, and marks the stream live. read pulls whole sample frames until the end, a format
 * change or damage sets _ended; seekToFrame clears it again. decodeAll drains a decoder in 64 KiB
 * chunks into a PcmData, capped at kAuMaxDecodedBytes. A failed open drops the Impl, so read and
 * seekToFrame then return nothing.
 */
#include "tessel/audio/mp3_decoder.h"

#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <sys/types.h>

#include "tessel/audio/wav_reader.h"
#include "tessel/core/log.h"

namespace tessel {

// mpg123 reads through these callbacks for files and memory alike, so the
// fuzzed path is the one the game uses.
struct Mp3Decoder::Impl {
    mpg123_handle* handle = nullptr;
    std::FILE* file = nullptr;
    // Memory source, used only while file is null; the read and seek hooks keep position within
    // 0..size.
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;

    // Closes and frees the mpg123 handle first, and only then closes the file its read hook was
    // reading from.
    ~Impl() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
        if (file) std::fclose(file);
    }

    // mpg123's read hook, where self is the Impl given to mpg123_open_handle. A file returns
    // fread's count. Memory copies at most what is left: with size 100, position 90 and count 64
    // it copies 10 and leaves position at 100, so later calls return 0.
    static mpg123_ssize_t readCallback(void* self, void* out, size_t count) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->file) return static_cast<mpg123_ssize_t>(std::fread(out, 1, count, impl->file));
        std::size_t left = impl->size - impl->position;
        if (count > left) count = left;
        std::memcpy(out, impl->bytes + impl->position, count);
        impl->position += count;
        return static_cast<mpg123_ssize_t>(count);
    }

    // mpg123's seek hook, returning the new absolute offset or -1. In memory, SEEK_END with offset
    // -10 on size 100 moves to 90. A target below 0 or past size fails and leaves position
    // unchanged.
    static off_t seekCallback(void* self, off_t offset, int whence) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->file) {
            if (fseeko(impl->file, offset, whence) != 0) return -1;
            return ftello(impl->file);
        }
        off_t base = whence == SEEK_SET ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(impl->position)
                                          : static_cast<off_t>(impl->size);
        off_t target = base + offset;
        if (target < 0 || static_cast<std::size_t>(target) > impl->size) return -1;
        impl->position = static_cast<std::size_t>(target);
        return target;
    }
};

Mp3Decoder::Mp3Decoder() = default;
Mp3Decoder::~Mp3Decoder() = default;

// Assigning a new Impl destroys any earlier one, which closes its handle and file, so a decoder
// can be reopened.
bool Mp3Decoder::openFile(const std::string& path) {
    _impl = std::make_unique<Impl>();
    _impl->file = std::fopen(path.c_str(), "rb");
    if (!_impl->file) {
        log("audio: cannot open %s", path.c_str());
        _impl.reset();
        return false;
    }
    return finishOpen(path);
}

// A null pointer counts as zero bytes, so the read hook copies nothing from it.
bool Mp3Decoder::openMemory(const uint8_t* bytes, std::size_t size, const std::string& what) {
    _impl = std::make_unique<Impl>();
    _impl->bytes = bytes;
    _impl->size = bytes ? size : 0;
    return finishOpen(what);
}

bool Mp3Decoder::finishOpen(const std::string& what) {
    _what = what;
    // _ended starts true so that every failure path leaves read returning 0; failWith logs, drops
    // the Impl (closing handle and file) and returns false.
    _ended = true;
    int error = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    auto failWith = [&](const char* why) {
        log("audio: %s is not a playable MP3 file: %s", what.c_str(), why);
        _impl.reset();
        return false;
    };
    if (!h) return failWith("decoder unavailable");
    _impl->handle = h;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Output is always 16-bit signed in the file's own rate and channels.
    mpg123_format_none(h);
    // Re-enables every rate mpg123 supports, in mono or stereo, only as signed 16-bit, so no other
    // encoding can be chosen.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Both hooks receive _impl.get() as their handle; the null cleanup hook leaves closing the
    // file to Impl's destructor.
    if (mpg123_replace_reader_handle(h, &Impl::readCallback, &Impl::seekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, _impl.get()) != MPG123_OK)
        return failWith("cannot start decoding");
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The format is known only once the first frame is found, so a failure here means there is no
    // MPEG audio.
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK) return failWith("no MPEG audio frames");
    if (channels < 1 || channels > 2) return failWith("only one or two channels are played");
    if (rate < kWaveMinRate || rate > kWaveMaxRate) return failWith("sample rate out of range");
    if (encoding != MPG123_ENC_SIGNED_16) return failWith("cannot decode to 16-bit samples");
    // Later frames must keep the first frame's layout.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    _channels = channels;
    _sampleRate = static_cast<int>(rate);
    // The stream becomes readable only after all the checks have passed.
    _ended = false;
    return true;
}

std::size_t Mp3Decoder::read(uint8_t* out, std::size_t capacity) {
    if (_ended || !_impl) return 0;
    // Rounds capacity down to whole frames, for example 1023 becomes 1020 for stereo at 4 bytes a
    // frame. A capacity below one frame returns 0 while atEnd stays false.
    capacity -= capacity % static_cast<std::size_t>(bytesPerFrame());
    std::size_t filled = 0;
    while (filled < capacity && !_ended) {
        size_t done = 0;
        int result = mpg123_read(_impl->handle, out + filled, capacity - filled, &done);
        filled += done;
        if (result == MPG123_OK) continue;
        // Since the allowed formats were pinned to one layout, a format notice that matches it is
        // passed over; any other notice ends the stream.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(_impl->handle, &rate, &channels, &encoding);
            if (rate != _sampleRate || channels != _channels || encoding != MPG123_ENC_SIGNED_16) {
                log("audio: %s changes its format midway; decoding stops there", _what.c_str());
                _ended = true;
            }
            continue;
        }
        // MPG123_DONE is the normal end and is not logged; any other result ends the stream with a
        // log line.
        if (result != MPG123_DONE)
            log("audio: %s is damaged (%s); decoding stops there", _what.c_str(), mpg123_strerror(_impl->handle));
        _ended = true;
    }
    // A damaged stream may end inside a frame; keep whole frames only.
    filled -= filled % static_cast<std::size_t>(bytesPerFrame());
    return filled;
}

bool Mp3Decoder::seekToFrame(int64_t frame) {
    if (!_impl) return false;
    // The position is counted in sample frames, and a negative frame is clamped to 0. A successful
    // seek clears _ended, so reading resumes even after an end or damage.
    off_t at = mpg123_seek(_impl->handle, static_cast<off_t>(frame < 0 ? 0 : frame), SEEK_SET);
    if (at < 0) return false;
    _ended = false;
    return true;
}

namespace {

// Grows the buffer by one chunk, reads into the new tail, then trims it to what was read. The
// guard amounts to used > kAuMaxDecodedBytes: at exactly the cap one more read is still allowed,
// and the size check after the loop catches an overshoot of up to one chunk. A read of 0 (end,
// damage or failure) ends the loop.
bool decodeAll(Mp3Decoder& decoder, const std::string& what, PcmData& out) {
    std::vector<uint8_t> samples;
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        std::size_t used = samples.size();
        if (used + kChunk > kAuMaxDecodedBytes + kChunk) {
            log("audio: %s is too long for a sound effect", what.c_str());
            return false;
        }
        samples.resize(used + kChunk);
        std::size_t got = decoder.read(samples.data() + used, kChunk);
        samples.resize(used + got);
        if (got == 0) break;
    }
    if (samples.empty()) {
        log("audio: %s holds no samples", what.c_str());
        return false;
    }
    if (samples.size() > kAuMaxDecodedBytes) {
        log("audio: %s is too long for a sound effect", what.c_str());
        return false;
    }
    out.samples = std::move(samples);
    out.format = decoder.format();
    out.frequency = decoder.sampleRate();
    return true;
}

}  // namespace

// && short-circuits, so decodeAll runs only on a decoder that opened.
bool readConvertedFileData(const std::string& path, PcmData& out) {
    Mp3Decoder decoder;
    return decoder.openFile(path) && decodeAll(decoder, path, out);
}

bool decodeMp3(const uint8_t* bytes, std::size_t size, const std::string& what, PcmData& out) {
    Mp3Decoder decoder;
    return decoder.openMemory(bytes, size, what) && decodeAll(decoder, what, out);
}

}  // namespace tessel
