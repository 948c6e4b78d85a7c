#pragma once

#include <string>

namespace tessel::bench {

// The program's own folder for the files a benchmark writes: made on first
// use under the system's temporary directory ($TMPDIR, else /tmp), unique to
// the run, and removed with everything in it when the program ends, also when
// it ends early (a failed benchmark, an abort, a signal). The path ends in "/".
// When the folder cannot be made the program says why and exits.
const std::string& tempDir();

// A path in that folder.
std::string tempPath(const std::string& relative);

}  // namespace tessel::bench
