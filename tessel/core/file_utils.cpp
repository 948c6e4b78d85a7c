/*
 * Resolves resource names: a relative name goes through the lookup dictionary, then through every
 * search path crossed with every resolution directory until the platform existence check accepts
 * one. Each hit is cached under the name as asked. The readers open the resolved path with stdio,
 * size it with fseek and ftell, and fill a malloc block; zip members go through minizip, with the
 * declared size checked before allocation. setSearchPaths, setSearchResolutionsOrder and
 * setFilenameLookupDictionary clear the cache, while the two add methods keep it. Directory
 * creation and removal call POSIX on the path as given.
 */
#include "tessel/core/file_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include "tessel/core/log.h"
#include "tessel/core/zip_utils.h"

namespace tessel {

// getInstance and destroyInstance delete this pointer; getInstance also deletes it when init
// fails.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Shared by every instance; stored and read, nothing depends on it.
bool s_popupNotify = true;

// Deleter for FilePtr, so every early return in the readers closes the stream.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Matches malloc; the readers release the block only on success, so on any failure it is freed
// here.
struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocPtr = std::unique_ptr<unsigned char, MallocFree>;

// Opens a regular file and measures it; a directory or an unseekable file
// counts as unreadable (its "length" would be meaningless).
FilePtr openRegularFile(const std::string& path, const char* mode, size_t* length) {
    // An empty path is what a failed resolution returns, so fopen is not attempted.
    if (path.empty()) return nullptr;
    FilePtr f(std::fopen(path.c_str(), mode));
    if (!f) return nullptr;
    struct stat st {};
    // fstat on the open descriptor examines the very file that was opened; S_ISREG rejects
    // directories, devices and pipes.
    if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return nullptr;
    const long end = std::ftell(f.get());
    // ftell answers -1 on failure; rewinding to offset 0 leaves the stream ready for the caller's
    // fread.
    if (end < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return nullptr;
    *length = static_cast<size_t>(end);
    return f;
}

// Appends '/' only to a non-empty path: "" stays "", so an empty resolution adds nothing, while
// "hd" becomes "hd/".
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// nftw callback. A non-zero result stops the walk and becomes the result of nftw.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    const int result = std::remove(path);
    if (result != 0) log("Fail to remove: %s ", path);
    return result;
}

}  // namespace

namespace {
// Null until the platform layer calls setFactory; getInstance returns null while it stays null.
FileUtils::Factory s_factory = nullptr;
}

void FileUtils::setFactory(Factory factory) { s_factory = factory; }

// Builds the instance on the first successful call only; later calls return the same pointer even
// if another factory is installed.
FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils && s_factory) {
        s_sharedFileUtils = s_factory();
        // A failed init must not leave a half-built singleton: it is deleted, and the next call
        // asks the factory again.
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Deleting null is allowed, so repeated calls do nothing; the factory stays installed, so
// getInstance can build a new instance.
void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// Seeds both lists so the search loops run at least once: the default root as the only search
// path, and "" as the only resolution, meaning the file directly inside the search path.
bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Clears only the resolved-name cache; search lists and dictionary stay. A cached hit is returned
// without rechecking the disk, so call this after files move.
void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

// --- reading -------------------------------------------------------------------

Data FileUtils::readWholeFile(const std::string& filename, bool asText) {
    // An empty name returns the shared null Data without touching the disk.
    if (filename.empty()) return Data::Null;
    Data result;
    size_t length = 0;
    FilePtr f = openRegularFile(fullPathForFilename(filename), asText ? "rt" : "rb", &length);
    if (!f) return result;
    // Text reads reserve one extra byte for the terminator that getStringFromFile depends on; e.g.
    // a 10-byte file gets 11 bytes.
    const size_t allocation = length + (asText ? 1 : 0);
    // malloc(0) may return null, so a zero-length file still requests one byte, and a null buffer
    // can only mean allocation failure.
    MallocPtr buffer(static_cast<unsigned char*>(std::malloc(allocation > 0 ? allocation : 1)));
    if (!buffer) return result;
    // The file may have shrunk since it was measured: only what was read counts.
    const size_t read = std::fread(buffer.get(), 1, length, f.get());
    // The terminator goes right after the bytes actually read, and read <= length keeps it inside
    // the allocation.
    if (asText) buffer.get()[read] = '\0';
    // If nothing was read, result stays empty and the buffer is freed; otherwise the block is
    // released from the smart pointer into result, sized by the read count.
    if (read > 0) result.fastSet(buffer.release(), static_cast<ssize_t>(read));
    return result;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    const Data data = readWholeFile(filename, true);
    // Null bytes mean the read failed or the file was empty; both give "".
    if (data.getBytes() == nullptr) return "";
    // The string stops at the NUL that readWholeFile wrote, or earlier at an embedded NUL.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

// Binary read: no extra byte and no terminator.
Data FileUtils::getDataFromFile(const std::string& filename) { return readWholeFile(filename, false); }

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    // Size is reset first so that every failure path reports 0.
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    size_t length = 0;
    FilePtr f = openRegularFile(fullPathForFilename(filename), mode, &length);
    if (!f) return nullptr;
    // An empty file yields a non-null one-byte block with size 0, which the caller frees like any
    // other result.
    MallocPtr buffer(static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1)));
    if (!buffer) return nullptr;
    const size_t read = std::fread(buffer.get(), 1, length, f.get());
    // Reports the count actually read, which is below the measured length if the file shrank; no
    // terminator is added.
    if (size) *size = static_cast<ssize_t>(read);
    return buffer.release();
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    // The archive path is opened as given, with no search-path resolution.
    if (zipFilePath.empty()) return nullptr;
    unzFile file = unzOpen(zipFilePath.c_str());
    if (!file) return nullptr;
    unsigned char* result = nullptr;
    char memberName[260];
    unz_file_info info{};
    // Locate (case-sensitive name comparison), read the member header, then open it; if any step
    // fails, control goes straight to unzClose with a null result.
    if (unzLocateFile(file, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(file, &info, memberName, sizeof memberName, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(file) == UNZ_OK) {
        // The declared size comes from the archive: trust it only as far as
        // the member really delivers that many bytes.
        const uLong expected = info.uncompressed_size;
        // Check the declared size against the same limit inflation obeys and
        // against deflate's best ratio before allocating for it.
        constexpr uLong kMaxDeflateRatio = 1032;
        // Example: a member of 1,000 compressed bytes declaring 2,000,000 gives 2,000,000 / 1032 =
        // 1937 > 1000 and is refused; declaring 1,000,000 gives 968 and passes if within the
        // inflation limit.
        const bool plausible =
            expected <= static_cast<uLong>(ZipUtils::getMaxInflatedLength()) &&
            expected / kMaxDeflateRatio <= info.compressed_size;
        if (!plausible) {
            log("FileUtils: zip member %s declares %lu bytes from %lu compressed; refused", filename.c_str(),
                static_cast<unsigned long>(expected), static_cast<unsigned long>(info.compressed_size));
        }
        // For a refused size the buffer stays null, so ok starts false, the read loop is skipped,
        // and the member is still closed below.
        MallocPtr buffer(plausible ? static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1))
                                   : nullptr);
        uLong done = 0;
        bool ok = buffer != nullptr;
        while (ok && done < expected) {
            // Reads in slices no larger than an int can count, because unzReadCurrentFile takes an
            // unsigned length and returns an int.
            const uLong chunk = expected - done > 0x40000000u ? 0x40000000u : expected - done;
            const int n = unzReadCurrentFile(file, buffer.get() + done, static_cast<unsigned>(chunk));
            // Zero means the member ended early and a negative value is an error; either way the
            // declared size was not delivered and nothing is returned.
            if (n <= 0) ok = false;
            else done += static_cast<uLong>(n);
        }
        // A damaged member fails its CRC check at close.
        if (unzCloseCurrentFile(file) != UNZ_OK) ok = false;
        // The reported size is the declared one, which the loop has confirmed as bytes actually
        // read.
        if (ok) {
            result = buffer.release();
            if (size) *size = static_cast<ssize_t>(expected);
        }
    }
    // Reached on every path once the archive is open.
    unzClose(file);
    return result;
}

// --- resolution ------------------------------------------------------------------

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    // Empty names miss; absolute names skip the dictionary, the cache and the existence check.
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return filename;

    // The cache key is the name as asked, before the lookup dictionary renames it.
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;

    const std::string newFilename = getNewFilename(filename);
    // Search paths form the outer loop. Example: paths /res/a/ and /res/, resolutions hd/ and "",
    // name ui/b.png are tried as /res/a/ui/hd/b.png, /res/a/ui/b.png, /res/ui/hd/b.png,
    // /res/ui/b.png.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Only hits are cached; a miss probes the disk again on every call.
                _fullPathCache[filename] = fullPath;
                return fullPath;
            }
        }
    }
    (void)isPopupNotify();  // consulted, without effect
    return "";
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const {
    // Absolute names come back as given, without checking that anything exists there.
    if (isAbsolutePath(filename)) return filename;
    std::string path = fullPathForFilename(filename);
    if (path == filename) return "";
    return path;
}

// Names missing from the dictionary pass through unchanged; a found entry is converted with
// asString.
std::string FileUtils::getNewFilename(const std::string& filename) const {
    const auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end()) return filename;
    return it->second.asString();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    // Example: ("b.png", "maps/a.plist") gives "maps/b.png"; a relativeFile without '/' gives just
    // the looked-up name.
    const size_t slash = relativeFile.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string filePath;
    // Splitting at the last '/' puts the resolution directory between the name's own directories
    // and its base name.
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    // E.g. search path /res/, name ui/b.png and resolution hd/ give directory /res/ui/hd/ and file
    // b.png.
    const std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    // A directory of "" gets no slash, so the bare file name is what gets checked.
    const std::string path = withTrailingSlash(directory) + filename;
    return isFileExistInternal(path) ? path : "";
}

// Only a leading '/' counts as absolute.
bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

// --- search lists ------------------------------------------------------------------

std::string FileUtils::normalisedSearchPath(const std::string& path) const {
    std::string prefix;
    // Relative entries are placed under the default resource root, e.g. root /res/ with "hd" gives
    // /res/hd/, while "/abs" becomes "/abs/".
    if (!isAbsolutePath(path)) prefix = _defaultResRootPath;
    return withTrailingSlash(prefix + path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    // A copy first: the argument may be our own list (getSearchPaths()).
    const std::vector<std::string> paths = searchPaths;
    bool hasDefaultRoot = false;
    // Cleared before rebuilding, since cached hits came from the old paths.
    _fullPathCache.clear();
    _searchPathArray.clear();
    for (const std::string& path : paths) {
        std::string full = normalisedSearchPath(path);
        if (full == _defaultResRootPath) hasDefaultRoot = true;
        _searchPathArray.push_back(std::move(full));
    }
    // The default root always stays a search path: appended last when the caller left it out, and
    // kept where the caller listed it otherwise.
    if (!hasDefaultRoot) _searchPathArray.push_back(_defaultResRootPath);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    // Unlike setSearchPaths there is no duplicate check and no cache purge, so a new front path
    // wins over already-resolved names only after purgeCachedEntries.
    std::string full = normalisedSearchPath(path);
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), std::move(full));
    } else {
        _searchPathArray.push_back(std::move(full));
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    const std::vector<std::string> orders = searchResolutionsOrder;  // may alias our own list
    bool hasEmpty = false;
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    for (const std::string& order : orders) {
        if (order.empty()) hasEmpty = true;
        _searchResolutionsOrderArray.push_back(withTrailingSlash(order));
    }
    // "" always remains a resolution, so the plain search-path directory is still tried; it goes
    // last when the caller omitted it.
    if (!hasEmpty) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    // Same trailing-slash rule as setSearchResolutionsOrder, but with no duplicate check and no
    // cache purge.
    std::string resolution = withTrailingSlash(order);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), std::move(resolution));
    } else {
        _searchResolutionsOrderArray.push_back(std::move(resolution));
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrderArray;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached hits were resolved through the old dictionary, so they are dropped.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    // The base getValueMapFromFile returns an empty map, so only a subclass that parses property
    // lists gets past the next check.
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    // The file must hold a metadata map with version 1 and a filenames map; any other shape
    // returns and leaves the current dictionary unchanged.
    if (version == meta.end() || version->second.asInt() != 1) return;
    const auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// --- writable path and flag --------------------------------------------------------

void FileUtils::setWritablePath(const std::string& writablePath) { _writablePath = writablePath; }

// Kept in a file-scope flag shared by all instances, so the setting survives destroyInstance.
void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

// --- property lists (the platform subclass knows the format) ------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string&) { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char*, int) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap&, const std::string&) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string&) { return ValueVector(); }

// --- file system ---------------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const {
    // Relative names go through the search, and its hits also fill the cache.
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return ::stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);

    const auto cached = _fullPathCache.find(dirPath);
    // A cached entry is rechecked with stat, so a directory removed since then is reported
    // missing; this is the same cache that file names use.
    if (cached != _fullPathCache.end()) return isDirectoryExistInternal(cached->second);

    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            // The directory name sits between search path and resolution
            // directory, unlike a file name's last component.
            const std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                // A hit is cached under dirPath, like a file path.
                _fullPathCache[dirPath] = candidate;
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path) {
    // For a relative path this check goes through the search paths, while the creation below works
    // on the path as written.
    if (isDirectoryExist(path)) return true;

    // Every component keeps its trailing separator; the text after the last
    // separator is a component too, so a single-level name is created as well.
    std::vector<std::string> components;
    size_t start = 0;
    while (start < path.size()) {
        const size_t found = path.find_first_of("/\\", start);
        if (found == std::string::npos) {
            components.push_back(path.substr(start));
            break;
        }
        // Example: "/a/b/c" splits into "/", "a/", "b/", "c", so the prefixes tried are /, /a/,
        // /a/b/, /a/b/c; a trailing separator adds no empty component.
        components.push_back(path.substr(start, found - start + 1));
        start = found + 1;
    }

    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        // A level that opendir can open already exists and is skipped.
        if (DIR* dir = ::opendir(prefix.c_str())) {
            ::closedir(dir);
            continue;
        }
        // EEXIST is accepted for a level that appeared between opendir and mkdir; the process
        // umask further limits the 0777 mode.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& path) {
    // A name without the trailing '/' is refused, e.g. "/tmp/cache" fails while "/tmp/cache/"
    // removes the tree.
    if (path.empty() || path.back() != '/') return false;
    // FTW_DEPTH visits a directory's contents before the directory, so remove finds it empty;
    // FTW_PHYS removes symbolic links themselves instead of following them; 64 limits the
    // descriptors nftw keeps open.
    return ::nftw(path.c_str(), &removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// On POSIX std::remove deletes files and also empty directories.
bool FileUtils::removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    // No separator is inserted: e.g. ("/d/", "a", "b") renames /d/a to /d/b, so path needs its own
    // trailing '/'.
    const std::string oldPath = path + oldname;
    const std::string newPath = path + name;
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

int64_t FileUtils::getFileSize(const std::string& filepath) {
    std::string fullpath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullpath = searchFullPathForFilename(filepath);
        // 0 means the search found nothing; the -1 below means stat failed on the resolved or
        // absolute path.
        if (fullpath.empty()) return 0;
    }
    struct stat st {};
    if (::stat(fullpath.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace tessel
