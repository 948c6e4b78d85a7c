/*
 * Keeps one shared reader and the list of configuration paths already read. addDataFromFile skips
 * a listed path; otherwise it lists it, works out the file's directory and extension, loads the
 * bytes under the mutex and hands a fresh DataInfo to the XML, JSON or binary reader chosen by the
 * extension. removeConfigFile takes a path off the list so it can be read again, and purge clears
 * the list and releases the singleton. A path is listed before it is read, so a failed or
 * unsupported read still counts as done.
 */
#include "tessel/editor/animation/armatures/data_reader_helper.h"

#include <algorithm>
#include <new>
#include <vector>

#include "tessel/core/data.h"
#include "tessel/core/file_utils.h"

namespace studio {

namespace {

DataReaderHelper* s_dataReaderHelper = nullptr;
// Configuration files read so far, in the order read.
std::vector<std::string> s_configFileList;

}  // namespace

DataReaderHelper* DataReaderHelper::getInstance() {
    // Created on first use with nothrow new, so the result is null if that allocation fails.
    if (!s_dataReaderHelper) s_dataReaderHelper = new (std::nothrow) DataReaderHelper();
    return s_dataReaderHelper;
}

void DataReaderHelper::purge() {
    s_configFileList.clear();
    tessel::safeReleaseNull(s_dataReaderHelper);
}

void DataReaderHelper::removeConfigFile(const std::string& configFile) {
    // The search runs from the back and erases at most one entry. std::next(it).base() is the
    // forward iterator to the same element.
    auto it = std::find(s_configFileList.rbegin(), s_configFileList.rend(), configFile);
    if (it != s_configFileList.rend()) s_configFileList.erase(std::next(it).base());
}

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
    if (std::find(s_configFileList.begin(), s_configFileList.end(), filePath) != s_configFileList.end()) return;
    s_configFileList.push_back(filePath);

    DataInfo dataInfo;
    dataInfo.filePath = filePath;
    // For example "anims/hero.json" gives "anims/"; a path without '/' leaves baseFilePath empty.
    const size_t slash = filePath.find_last_of('/');
    if (slash != std::string::npos) dataInfo.baseFilePath = filePath.substr(0, slash + 1);

    const size_t dot = filePath.find_last_of('.');
    // The extension keeps its dot and is compared exactly below, so ".JSON" selects no reader.
    const std::string extension = dot == std::string::npos ? std::string() : filePath.substr(dot);

    tessel::Data data;
    {
        std::lock_guard<std::mutex> lock(_getFileMutex);
        data = tessel::FileUtils::getInstance()->getDataFromFile(filePath);
    }
    const uint8_t* bytes = data.getBytes();
    // A negative size counts as 0, and null bytes give empty text.
    const size_t size = data.getSize() > 0 ? static_cast<size_t>(data.getSize()) : 0;
    const std::string text = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();

    if (extension == ".xml") {
        addDataFromCache(text, &dataInfo);
    } else if (extension == ".json" || extension == ".ExportJson") {
        addDataFromJsonCache(text, &dataInfo);
    } else if (extension == ".csb") {
        // The binary reader takes the raw bytes; the other two take the text copy.
        addDataFromBinaryCache(bytes, size, &dataInfo);
    }
}

}  // namespace studio
