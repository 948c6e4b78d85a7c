#pragma once

#include <string>

#include "tessel/core/file_utils.h"

namespace tessel {

// File access on Linux. A resource root directory stands in for the
// application bundle: relative lookups are answered from it. By default it is
// the directory of the executable (the game's "res/" folder sits beside the
// program); setResourceRoot points it elsewhere. The writable directory is
// the per-user data directory ($XDG_DATA_HOME/flood/ or
// ~/.local/share/flood/) unless setWritablePath overrides it. Property lists
// are read in XML and binary form and written as XML.
class FileUtilsLinux : public FileUtils {
public:
    ~FileUtilsLinux() override;

    // The directory that relative lookups start from (a relative one is
    // taken from the current directory); a trailing "/" is added when
    // missing. Purges the full-path cache.
    void setResourceRoot(const std::string& directory);
    const std::string& getResourceRoot() const { return _resourceRoot; }

    std::string getWritablePath() const override;

    // The factory the platform installs for FileUtils::getInstance.
    static FileUtils* create();

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    // Written atomically (temporary file, flush, rename); false when any
    // step of the write failed.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    friend class FileUtils;
    FileUtilsLinux();

    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The resource-root path of `filename` in `directory`, or "" when no
    // such entry exists.
    std::string resourcePath(const std::string& directory, const std::string& filename) const;

    std::string _resourceRoot;
};

}  // namespace tessel
