#pragma once

#include <string>
#include <sys/types.h>

namespace tessel {

// Replaces the file at `path` as a whole: the bytes go to a fresh temporary
// file in the same directory, which is flushed to the disk and then renamed
// over the target, and the directory entry is flushed too. A crash at any
// point leaves either the old file or the new one, never a torn mix.
// Returns false (and leaves the target untouched) when any step fails;
// `error`, when given, receives a short reason.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0644,
                         std::string* error = nullptr);

// Removes the temporary files writeFileAtomically leaves beside `path` when
// the process dies between creating and renaming one ("<name>.tmp-XXXXXX").
// Meant for start-up, before this process writes the file. Returns how many
// were removed.
int removeStaleTemporaries(const std::string& path);

// Creates every missing level of an absolute or relative directory path
// (mode 0700 for new levels). True when the directory exists afterwards.
bool makeDirectories(const std::string& path);

}  // namespace tessel
