/*
 * Picks a decoder for a sound effect by its path's extension, and resolves relative audio paths
 * through the resource file utilities.
 */
#include "tessel/audio/audio_file.h"

#include <strings.h>

#include "tessel/audio/mp3_decoder.h"
#include "tessel/audio/wav_reader.h"
#include "tessel/core/file_utils.h"

namespace tessel {
namespace {

// The extension after the last dot of the last path component, or "".
std::string extensionOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "sounds.v2/boom" gives "", not
    // "v2/boom".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

}  // namespace

bool readAudioFileForOpenAL(const std::string& path, PcmData& out) {
    std::string extension = extensionOf(path);
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0) return readWaveFileData(path, out);
    return readConvertedFileData(path, out);
}

std::string AuUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    FileUtils* files = FileUtils::getInstance();
    // With no file utilities, or no match, the path comes back as given.
    std::string full = files ? files->fullPathForFilename(path) : std::string();
    return full.empty() ? path : full;
}

}  // namespace tessel
