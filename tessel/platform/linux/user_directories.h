#pragma once

#include <string>

namespace tessel {

// The name of the per-user directories of the application.
constexpr const char* kApplicationDirectoryName = "flood";

// Per-user directories, each an absolute path ending in "/", read from the
// environment on every call (the XDG base-directory rules: $XDG_DATA_HOME or
// ~/.local/share, $XDG_CACHE_HOME or ~/.cache, relative values ignored)
// followed by the application's directory name. Nothing is created here.
std::string userDataDirectory();
std::string userCacheDirectory();

// The directory holding the running executable, ending in "/"; "./" when it
// cannot be found.
std::string executableDirectory();

}  // namespace tessel
