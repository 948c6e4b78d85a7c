#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "tessel/core/ref.h"

namespace studio {

// What one configuration file is read with: set up by addDataFromFile and
// passed to every step of the readers.
struct DataInfo {
    // Factor applied to positions of the JSON and binary forms.
    float contentScale = 0.0f;
    // Key under which the registry records what the file added.
    std::string filePath;
    // The path up to and including its last '/': files the data names are
    // found beside it.
    std::string baseFilePath;
    // The XML root's "version".
    float fileVersion = 0.0f;
    // The version of the armature the JSON and binary forms read last.
    float armatureVersion = 0.0f;
    // A parent pose that cannot be inverted is reported once per file.
    bool reportedSingularParent = false;
    // Records read so far, against the readers' budget per file.
    int records = 0;
    bool reportedRecordLimit = false;
};

// Reads armature configuration files (XML, JSON or the older binary tree, by
// extension) into armature, animation and texture records and registers them
// with the ArmatureDataManager. A path is read once until removeConfigFile.
class DataReaderHelper : public tessel::Ref {
public:
    static DataReaderHelper* getInstance();
    // Drops the singleton and forgets every loaded path.
    static void purge();

    // Reads the file unless its path was read before (whatever that read gave).
    void addDataFromFile(const std::string& filePath);
    // Forgets the path, so that the next addDataFromFile reads it again.
    void removeConfigFile(const std::string& configFile);

    // The readers of the three forms, given the whole file.
    static void addDataFromCache(const std::string& xmlText, DataInfo* dataInfo);
    static void addDataFromJsonCache(const std::string& jsonText, DataInfo* dataInfo);
    static void addDataFromBinaryCache(const uint8_t* bytes, size_t size, DataInfo* dataInfo);

private:
    DataReaderHelper() = default;

    // Held while a file is read.
    std::mutex _getFileMutex;
};

}  // namespace studio
