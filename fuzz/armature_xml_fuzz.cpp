// Armature configuration files in their XML form come from resource
// files. Each input is loaded through the reader as a file and unloaded
// again; no input may crash, read outside the data or allocate without
// bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "tessel/editor/animation/armature_data_manager.h"
#include "tessel/editor/animation/data_reader_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/tessel-fuzz-armature-" + std::to_string(::getpid()) + ".xml";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    studio::DataReaderHelper::getInstance()->addDataFromFile(path);
    studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(path);
    std::remove(path.c_str());
    return 0;
}
