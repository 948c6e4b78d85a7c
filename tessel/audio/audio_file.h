#pragma once

#include <string>

#include "tessel/audio/pcm_data.h"

namespace tessel {

// Decodes a sound effect whole: files ending in ".wav" (any letter case) or
// without an extension are read as WAV, everything else is decoded to 16-bit
// samples (MP3). False, with a log line, when the file cannot be played.
bool readAudioFileForOpenAL(const std::string& path, PcmData& out);

// Path helpers of the audio engine.
class AuUtilities {
public:
    // A non-empty path starting with "/" comes back unchanged; any other is
    // looked up among the resources and comes back as it was when nothing
    // is found there.
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace tessel
