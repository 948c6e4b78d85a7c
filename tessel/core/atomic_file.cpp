/*
 * Writes files with POSIX calls so that readers see either the old content or the new.
 * writeFileAtomically stages the bytes in an mkstemp file beside the target, syncs and closes it,
 * renames it over the target, then syncs the directory. removeStaleTemporaries deletes leftovers
 * that follow the same temporary naming, and makeDirectories creates a path one level at a time.
 */
#include "tessel/core/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

// A bare name lives in the current directory and "/x" lives in the root; otherwise the result is
// everything before the last slash, so "a/b/c" gives "a/b".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may accept fewer bytes than asked, so this loops until every byte is out; EINTR retries,
// and any other error returns false with errno still set.
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Builds "step: strerror(errno)", so callers must leave errno holding the failing step's code.
bool fail(std::string* error, const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                         std::string* error) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return fail(error, "bad path");
    }
    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return fail(error, "create temporary file");
    const std::string tmpPath(name.data());

    ::fchmod(fd, mode);  // mkstemp creates 0600; the wider mode is best effort
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    const char* step = "write";
    if (ok) {
        ok = ::fsync(fd) == 0;
        step = "fsync";
    }
    // close may overwrite errno; when close succeeds, the errno from a failed write or fsync is
    // put back for the message.
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        step = "close";
    } else {
        errno = savedErrno;
    }
    if (ok && ::rename(tmpPath.c_str(), path.c_str()) != 0) {
        ok = false;
        step = "rename";
    }
    if (!ok) {
        // unlink may change errno, so the earlier failure's code is kept across it; the target
        // itself is never touched on this path.
        const int e = errno;
        ::unlink(tmpPath.c_str());
        errno = e;
        return fail(error, step);
    }
    // The rename is durable only once the directory itself reaches the disk.
    const int dirFd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open or fsync of the directory is ignored, because the file is already in place,
    // and true is still returned.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int removeStaleTemporaries(const std::string& path) {
    const std::string directory = directoryOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // mkstemp's six characters are letters and digits.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool suffixOk = true;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            suffixOk = suffixOk && std::isalnum(static_cast<unsigned char>(name[i]));
        }
        const std::string full = directory + "/" + name;
        struct stat st {};
        if (!suffixOk || ::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    // Each slash after the first character ends a prefix to create. For "/a/b" the loop tries "/a"
    // and then "/a/b", and EEXIST is not an error. The final stat catches a level that exists as a
    // non-directory.
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tessel
