#pragma once

// Armature configuration files come from resource files, in the XML, JSON
// and older binary tree forms; the extension picks the reader. Each input is
// loaded through the reader as a file and unloaded again; no input may crash,
// read outside the data or allocate without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"

namespace fuzzsupport {

inline int fuzzArmatureFile(const uint8_t* data, size_t size, const char* extension) {
    static const std::string path = "/tmp/tessel-fuzz-armature-" + std::to_string(::getpid()) + extension;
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

}  // namespace fuzzsupport
