/*
 * Answers the engine's file lookups and property-list reads and writes on Linux. Relative paths
 * are joined to one resource root, which is made absolute when it is set, and a lookup gives a
 * path only when stat finds an entry there. Reading parses the bytes into a PlistObject tree, then
 * turns it into Values through the mutually recursive toValue, toValueMap and toValueVector.
 * Writing runs back through toPlist and fromValueMap, then serialises and writes atomically.
 * Changing the root purges the full-path cache.
 */
#include "tessel/platform/linux/file_utils_linux.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "tessel/core/atomic_file.h"
#include "tessel/platform/linux/plist.h"
#include "tessel/platform/linux/user_directories.h"

namespace tessel {

namespace {

// Lookups hand out full paths that later reads use unchanged, so the root
// must not depend on the search paths: a relative root is anchored at the
// current directory.
std::string absoluteDirectory(std::string directory) {
    // Example: a current directory of /srv/app and a directory of "res" give /srv/app/res/. An
    // empty directory also lands here and becomes the current directory. If getcwd fails, as for a
    // path longer than the buffer, the directory stays relative.
    if (directory.empty() || directory[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) directory = std::string(cwd) + "/" + directory;
    }
    // The trailing slash lets callers concatenate root, directory and filename with no separator.
    // An empty string, left empty when getcwd failed, stays empty.
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
    return directory;
}

// Any kind of entry counts, directories included. stat follows symbolic links, so a dangling link
// reads as absent.
bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// --- property list to Value -------------------------------------------------------
// Strings, booleans, numbers, dictionaries and arrays have a Value form;
// data and dates have none and are left out wherever they stand. Integers
// become 32-bit INTEGER values (wider ones keep their low 32 bits), reals
// become DOUBLE values, or FLOAT ones when stored as 32-bit floats (only a
// binary list can do that).

bool toValue(const PlistObject& object, Value* out);

ValueMap toValueMap(const PlistObject& dictionary) {
    ValueMap map;
    for (const auto& [key, object] : dictionary.dictionary) {
        Value v;
        if (toValue(object, &v)) map[key] = std::move(v);  // a repeated key: the later wins
    }
    return map;
}

ValueVector toValueVector(const PlistObject& array) {
    ValueVector vector;
    vector.reserve(array.array.size());
    for (const PlistObject& object : array.array) {
        Value v;
        if (toValue(object, &v)) vector.push_back(std::move(v));
    }
    return vector;
}

bool toValue(const PlistObject& object, Value* out) {
    switch (object.type) {
        case PlistObject::Type::String: *out = Value(object.text); return true;
        case PlistObject::Type::Boolean: *out = Value(object.boolean); return true;
        // Example: 4294967301 (2^32 + 5) becomes 5 and 4294967295 becomes -1, since the uint32_t
        // step drops the high bits and the int conversion wraps.
        case PlistObject::Type::Integer:
            *out = Value(static_cast<int>(static_cast<uint32_t>(object.integer)));
            return true;
        case PlistObject::Type::Real:
            *out = object.singlePrecision ? Value(static_cast<float>(object.real)) : Value(object.real);
            return true;
        case PlistObject::Type::Dictionary: *out = Value(toValueMap(object)); return true;
        case PlistObject::Type::Array: *out = Value(toValueVector(object)); return true;
        case PlistObject::Type::Data:
        case PlistObject::Type::Date: return false;
    }
    return false;
}

// --- Value to property list -----------------------------------------------------------
// NONE, BYTE and INT_KEY_MAP have no property-list form and are left out.

bool toPlist(const Value& value, PlistObject* out);

PlistObject fromValueMap(const ValueMap& map) {
    // Sorted keys make the written file the same from run to run.
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(map.size());
    // Sorting pointers into the map avoids copying each key and Value. They stay valid because the
    // map is not changed during the call.
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    PlistObject dictionary = PlistObject::makeDictionary();
    for (const auto* entry : entries) {
        PlistObject object;
        // A value with no plist form drops its key entirely rather than leaving an empty entry.
        if (toPlist(entry->second, &object)) dictionary.dictionary.emplace_back(entry->first, std::move(object));
    }
    return dictionary;
}

bool toPlist(const Value& value, PlistObject* out) {
    switch (value.getType()) {
        case Value::Type::STRING: *out = PlistObject::makeString(value.asString()); return true;
        case Value::Type::INTEGER: *out = PlistObject::makeInteger(value.asInt()); return true;
        // The FLOAT is written as an ordinary real. On reading, single precision is marked only
        // for a binary list, so a FLOAT that returns through any other form comes back as DOUBLE.
        case Value::Type::FLOAT: *out = PlistObject::makeReal(static_cast<double>(value.asFloat())); return true;
        case Value::Type::DOUBLE: *out = PlistObject::makeReal(value.asDouble()); return true;
        case Value::Type::BOOLEAN: *out = PlistObject::makeBoolean(value.asBool()); return true;
        case Value::Type::VECTOR: {
            PlistObject array = PlistObject::makeArray();
            for (const Value& element : value.asValueVector()) {
                PlistObject object;
                if (toPlist(element, &object)) array.array.push_back(std::move(object));
            }
            *out = std::move(array);
            return true;
        }
        case Value::Type::MAP: *out = fromValueMap(value.asValueMap()); return true;
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP: return false;
    }
    return false;
}

// A null Data is refused here, so a missing file and an unparsable one both give false to the
// callers.
bool parseBytes(const Data& data, PlistObject* root) {
    if (data.isNull()) return false;
    return plist::parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()), root);
}

}  // namespace

FileUtils* FileUtilsLinux::create() { return new (std::nothrow) FileUtilsLinux(); }

FileUtilsLinux::FileUtilsLinux() : _resourceRoot(absoluteDirectory(executableDirectory())) {}

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setResourceRoot(const std::string& directory) {
    _resourceRoot = absoluteDirectory(directory);
    // Cached full paths were resolved against the old root, so they are dropped before any lookup
    // can return a file under it.
    purgeCachedEntries();
}

std::string FileUtilsLinux::getWritablePath() const {
    if (!_writablePath.empty()) return _writablePath;
    std::string path = userDataDirectory();
    makeDirectories(path);
    return path;
}

std::string FileUtilsLinux::resourcePath(const std::string& directory, const std::string& filename) const {
    if (filename.empty()) return "";
    // Nothing is inserted between the parts, so directory must be empty or end in "/". Example:
    // root /srv/app/, directory "res/" and filename "a.png" give /srv/app/res/a.png.
    std::string path = _resourceRoot + directory + filename;
    return pathExists(path) ? path : "";
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) return false;
    if (filePath[0] == '/') return pathExists(filePath);
    // For "res/ui/a.png" the split gives directory "res/ui/" and filename "a.png". The slash stays
    // on the directory so that resourcePath can concatenate. A path ending in "/" leaves an empty
    // filename, which resourcePath answers as absent.
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos) return !resourcePath("", filePath).empty();
    return !resourcePath(filePath.substr(0, slash + 1), filePath.substr(slash + 1)).empty();
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        // Joined as given: no separator is inserted.
        std::string path = directory + filename;
        return pathExists(path) ? path : "";
    }
    return resourcePath(directory, filename);
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) {
    PlistObject root;
    // Each failure on the way (no full path, no data, bad bytes) gives an empty map, the same as a
    // list whose root is not a dictionary.
    if (!parseBytes(getDataFromFile(fullPathForFilename(filename)), &root)) return ValueMap();
    if (root.type != PlistObject::Type::Dictionary) return ValueMap();
    return toValueMap(root);
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize) {
    PlistObject root;
    // The size is checked before the cast to size_t, so a negative count cannot become a huge
    // length.
    if (!filedata || filesize <= 0) return ValueMap();
    if (!plist::parse(filedata, static_cast<size_t>(filesize), &root)) return ValueMap();
    if (root.type != PlistObject::Type::Dictionary) return ValueMap();
    return toValueMap(root);
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeFileAtomically(fullPath, plist::serialize(fromValueMap(dict)));
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) {
    PlistObject root;
    if (!parseBytes(getDataFromFile(fullPathForFilename(filename)), &root)) return ValueVector();
    if (root.type != PlistObject::Type::Array) return ValueVector();
    return toValueVector(root);
}

}  // namespace tessel
