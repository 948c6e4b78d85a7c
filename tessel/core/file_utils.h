#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "tessel/core/data.h"
#include "tessel/core/value.h"

namespace tessel {

// Turns short resource names into full paths through ordered search paths,
// resolution directories tried inside each search path, an optional file-name
// lookup dictionary and a cache of names already resolved; reads files whole.
// The platform subclass answers what needs the operating system: whether a
// path exists in the resource root, the writable directory, property lists.
// One instance exists, reached through getInstance; the platform layer
// decides the subclass by installing its factory at start-up.
class FileUtils {
public:
    // Makes the platform's subclass; installed once by the platform layer.
    using Factory = FileUtils* (*)();
    static void setFactory(Factory factory);

    // The singleton, created (and initialised) on first use; null when the
    // initialiser fails or no platform layer installed a factory.
    static FileUtils* getInstance();
    // Deletes the singleton; the next getInstance creates a fresh one.
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // The whole file as text, up to its first NUL byte; empty on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file's bytes; empty on failure.
    virtual Data getDataFromFile(const std::string& filename);
    // The whole file as a malloc block the caller frees, or null (size 0).
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One member of a zip archive (the archive path is used as given), as a
    // malloc block the caller frees, or null (size 0).
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a resource name, or "" when nothing matches. Absolute
    // names come back unchanged without touching the cache or the disk.
    virtual std::string fullPathForFilename(const std::string& filename) const;

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The directory of `relativeFile` (up to its last "/") followed by the
    // looked-up name; existence is not checked.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    // The names resolved so far, with their full paths.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    // The writable directory, ending in "/".
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists; the base knows no format and answers empty / false.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool createDirectory(const std::string& dirPath);
    // The path must end with "/"; removes the whole tree.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + newname (plain concatenation).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Size in bytes; 0 for a relative name that resolves nowhere, -1 when
    // the file cannot be examined.
    virtual int64_t getFileSize(const std::string& filepath);

    // Search path added with the same normalisation as setSearchPaths; the
    // cache is not purged.
    void addSearchPath(const std::string& path, bool front = false);

protected:
    FileUtils();

    virtual bool init();
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    // Like fullPathForFilename, but a result equal to the name itself counts
    // as a miss ("").
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Mutable: lookups from const queries (isFileExist) remember their hits.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;

private:
    std::string normalisedSearchPath(const std::string& path) const;
    Data readWholeFile(const std::string& filename, bool asText);
};

}  // namespace tessel
