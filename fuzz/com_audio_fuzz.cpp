// Audio-component records come from scene files: any JSON record must be
// read, refused or played without a crash. Paths go through the file
// utilities to the audio engine, so the harness keeps to relative names
// resolved inside an empty folder (nothing on the machine is opened), and
// audio goes to OpenAL Soft's null output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/platform/linux/file_utils_linux.h"

using namespace tessel;

namespace {

// A path the harness will not hand on: one that could name a real file.
bool leavesTheFolder(const rapidjson::Value& record) {
    if (!record.IsObject()) return false;
    auto fileData = record.FindMember("fileData");
    if (fileData == record.MemberEnd() || !fileData->value.IsObject()) return false;
    auto path = fileData->value.FindMember("path");
    if (path == fileData->value.MemberEnd() || !path->value.IsString()) return false;
    const std::string text(path->value.GetString(), path->value.GetStringLength());
    return text.empty() || text[0] == '/' || text.find("..") != std::string::npos ||
           text.find('\0') != std::string::npos;
}

std::string g_emptyFolder;

void removeEmptyFolder() {
    std::error_code ec;
    std::filesystem::remove_all(g_emptyFolder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    // Relative names are looked up from the resource root (by default the
    // executable's folder, where the fuzzer's own files lie). The current
    // directory stays as it is: libFuzzer reads relative corpus paths
    // after this.
    char folder[] = "/tmp/tessel-com-audio-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_emptyFolder = folder;
    std::atexit(removeEmptyFolder);
    Director::getInstance();
    auto* files = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
    if (!files) std::abort();
    files->setResourceRoot(g_emptyFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data), size);
    if (document.HasParseError() || leavesTheFolder(document)) return 0;
    studio::ComAudioRecord record;
    record.json = &document;
    if (studio::ComAudio* component = studio::ComAudio::create()) {
        component->serialize(&record);
        component->onExit();
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
