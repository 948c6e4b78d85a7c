/*
 * Builds per-user directory paths and the running executable's directory from the environment, the
 * password database and /proc, anew on each call. baseDirectory takes an absolute XDG variable, or
 * else a path below homeDirectory. homeDirectory tries an absolute $HOME, then the user's password
 * entry, then /tmp. withSlash makes each part end in '/', so the parts join by plain
 * concatenation.
 */
#include "tessel/platform/linux/user_directories.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // sysconf returns -1 when the system sets no bound, so 16384 bytes are used instead.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return "/tmp";
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::string baseDirectory(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return withSlash(value);
    // With the variable unset and HOME=/home/u, this gives "/home/u/.local/share/".
    return withSlash(homeDirectory()) + fallbackBelowHome;
}

}  // namespace

std::string userDataDirectory() {
    return baseDirectory("XDG_DATA_HOME", ".local/share/") + kApplicationDirectoryName + "/";
}

std::string userCacheDirectory() {
    return baseDirectory("XDG_CACHE_HOME", ".cache/") + kApplicationDirectoryName + "/";
}

std::string executableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not terminate the text, and a result that fills the whole buffer may be cut
    // short, so both count as not found.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return "./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

}  // namespace tessel
