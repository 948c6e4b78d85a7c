/*
 * Opens files that sit beside a model with plain POSIX calls and reads them under size limits.
 * OpenFile owns one descriptor and records the size fstat reported, and that size then caps both
 * readAll and the byte budget of a BoundedLineFileBuf built from it. ConfinedMaterialReader is the
 * callback tinyobj calls for each material library a model names. It resolves the name against the
 * model's folder and opens the result without following a final link. It reads the file whole and
 * counts its materials before handing the text to tinyobj::LoadMtl.
 */
#include "tessel/3d/internal/obj_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tessel/core/log.h"

namespace tessel {
namespace {

// Real models name one material library, or a few, with tens of materials
// in a few kilobytes; each material costs the reader about 2 KB whatever its
// text, and a library named again under another spelling is read again.
constexpr size_t kMaxMaterialFileBytes = 1 << 20;
constexpr size_t kMaxMaterials = 4096;  // of all libraries together
// Counted per call of the reader, including refused and missing libraries, not per distinct
// library.
constexpr int kMaxLibraryReads = 64;

std::string trimmed(const std::string& s) {
    // Strips leading and trailing spaces and tabs only; a name made only of blanks gives an empty
    // string.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The lines the material reader starts a material at.
size_t countMaterials(const std::string& text) {
    size_t count = 0;
    size_t line = 0;
    while (line < text.size()) {
        size_t at = text.find_first_not_of(" \t", line);
        // A line counts only when its first non-blank text is "newmtl" followed by a space or tab,
        // so neither "newmtlx" nor a bare "newmtl" at the very end of the text counts.
        if (at != std::string::npos && text.compare(at, 6, "newmtl") == 0 && at + 6 < text.size() &&
            (text[at + 6] == ' ' || text[at + 6] == '\t')) {
            ++count;
        }
        // Both \r and \n end a line, so a \r\n pair gives an empty line between them, which counts
        // nothing.
        const size_t end = text.find_first_of("\r\n", line);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return count;
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    // An empty result stands for any realpath failure, a missing file among them.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

OpenFile::~OpenFile() {
    if (_fd >= 0) ::close(_fd);
}

FileOpening OpenFile::open(const std::string& path, size_t maxBytes, bool followLink) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    _fd = ::open(path.c_str(), flags);
    // With followLink false, a final link makes the open fail with an error other than ENOENT or
    // ENOTDIR, and that reports kNotRegular.
    if (_fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileOpening::kMissing : FileOpening::kNotRegular;
    struct stat st {};
    // A descriptor that opened but names no regular file stays in _fd and is closed by the
    // destructor.
    if (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileOpening::kNotRegular;
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) return FileOpening::kTooLarge;
    _size = static_cast<size_t>(st.st_size);
    return FileOpening::kOpened;
}

bool OpenFile::readAll(std::string* text) {
    text->resize(_size);
    size_t got = 0;
    // Retries an interrupted read; end of file or an error stops the loop, so a file that shrank
    // since open gives shorter text.
    while (got < _size) {
        const ssize_t n = ::read(_fd, &(*text)[got], _size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text->resize(got);
    return true;
}

BoundedLineFileBuf::int_type BoundedLineFileBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // An earlier over-long line, a raised stop flag or a spent size budget each end the stream for
    // good.
    if (_lineTooLong || (_stop && *_stop) || _bytesLeft == 0) return traits_type::eof();
    ssize_t n;
    do {
        n = ::read(_fd, _buffer.data(), _bytesLeft < _buffer.size() ? _bytesLeft : _buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    _bytesLeft -= static_cast<size_t>(n);
    char* const data = _buffer.data();
    // Line length carries across chunks in _lineBytes. With a limit of 4, chunk "ab" then chunk
    // "cde" reaches 5 at 'e', so the stream ends before that second chunk is served.
    for (ssize_t i = 0; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            _lineBytes = 0;
        } else if (++_lineBytes > _maxLineBytes) {
            _lineTooLong = true;
            return traits_type::eof();
        }
    }
    setg(data, data, data + n);
    return traits_type::to_int_type(*gptr());
}

ConfinedMaterialReader::ConfinedMaterialReader(std::string directory, std::string modelPath)
    : _directory(std::move(directory)), _modelPath(std::move(modelPath)) {}

bool ConfinedMaterialReader::refuse(const std::string& name, const std::string& why) {
    // insert reports whether the name is new, so each distinct trimmed name logs only on its first
    // refusal; callers can simply return the false result.
    if (_refused.insert(name).second) {
        log("Bundle3D: %s: material file \"%s\" %s; the model loads without it", _modelPath.c_str(), name.c_str(),
            why.c_str());
    }
    return false;
}

bool ConfinedMaterialReader::operator()(const std::string& rawName, std::vector<tinyobj::material_t>* materials,
                                        std::map<std::string, int>* materialIndices, std::string* warning,
                                        std::string* error) {
    const std::string name = trimmed(rawName);
    if (name.empty()) return false;
    if (++_reads > kMaxLibraryReads) {
        // Only the first call over the limit logs.
        if (_reads == kMaxLibraryReads + 1) {
            log("Bundle3D: %s names more than %d material libraries; the model loads without the rest",
                _modelPath.c_str(), kMaxLibraryReads);
        }
        return false;
    }
    if (name[0] == '/') return refuse(name, "is outside the model's folder");

    // An empty directory means the working directory; both paths are resolved so that the prefix
    // test compares canonical paths.
    const std::string folder = realPath(_directory.empty() ? std::string(".") : _directory);
    const std::string file = realPath((_directory.empty() ? std::string() : _directory + "/") + name);
    if (folder.empty() || file.empty()) return refuse(name, "is missing");
    // Resolved, so neither ".." nor a link leads out unnoticed.
    const std::string inside = folder == "/" ? folder : folder + "/";
    if (file.compare(0, inside.size(), inside) != 0) return refuse(name, "is outside the model's folder");

    OpenFile opened;
    // The resolved path has no links left; one put there since is not followed.
    switch (opened.open(file, kMaxMaterialFileBytes, false)) {
        case FileOpening::kOpened:
            break;
        case FileOpening::kMissing:
            return refuse(name, "is missing");
        case FileOpening::kNotRegular:
            return refuse(name, "is not a regular file");
        case FileOpening::kTooLarge:
            return refuse(name, "is larger than " + std::to_string(kMaxMaterialFileBytes) + " bytes");
    }
    std::string text;
    opened.readAll(&text);
    // Checked before parsing: with 4000 materials collected, a library holding 100 more is refused
    // whole, not parsed in part.
    if (materials->size() + countMaterials(text) > kMaxMaterials) {
        return refuse(name, "brings the model more than " + std::to_string(kMaxMaterials) + " materials");
    }

    std::istringstream stream(text);
    const size_t before = materials->size();
    tinyobj::LoadMtl(materialIndices, materials, &stream, warning, error);
    // A library that adds nothing counts as not read: the reader then hands
    // on no empty material list.
    return materials->size() > before;
}

}  // namespace tessel
