#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

namespace tessel {

// What opening a file for a model found.
enum class FileOpening { kOpened, kMissing, kNotRegular, kTooLarge };

// A file descriptor closed with the object.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Opens `path` only when it is a regular file of at most `maxBytes`. The
    // open never waits (a pipe named like a model does not stall it) and a
    // device never counts as a file, so nothing reads without end.
    FileOpening open(const std::string& path, size_t maxBytes, bool followLink = true);
    int fd() const { return _fd; }
    size_t size() const { return _size; }
    // The whole file, at most the size measured when it was opened.
    bool readAll(std::string* text);

private:
    int _fd = -1;
    size_t _size = 0;
};

// Serves a file to a text reader in chunks and stops (end of file) when a
// line grows beyond a bound, when more than the measured size comes, or when
// the reader's own checks raise `stop`: the reader's line buffer and what it
// builds from one line stay bounded whatever the file holds.
class BoundedLineFileBuf : public std::streambuf {
public:
    BoundedLineFileBuf(const OpenFile& file, size_t maxLineBytes, const bool* stop)
        : _fd(file.fd()), _bytesLeft(file.size()), _maxLineBytes(maxLineBytes), _stop(stop) {}
    bool lineTooLong() const { return _lineTooLong; }

protected:
    int_type underflow() override;

private:
    int _fd;
    size_t _bytesLeft;
    size_t _maxLineBytes;
    const bool* _stop;
    size_t _lineBytes = 0;
    bool _lineTooLong = false;
    std::vector<char> _buffer = std::vector<char>(size_t(64) << 10);  // on the heap: loaders run on any stack
};

// Reads the material libraries a model names, only from inside the model's
// folder (no absolute names, no way out through ".." or a link), only regular
// files under a size cap and with a bounded number of materials. A library
// that breaks a rule or is missing is left out with one log line; the model
// loads without it.
class ConfinedMaterialReader : public tinyobj::MaterialReader {
public:
    ConfinedMaterialReader(std::string directory, std::string modelPath);

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* materialIndices, std::string* warning, std::string* error) override;

private:
    // Logs once per name.
    bool refuse(const std::string& name, const std::string& why);

    std::string _directory;
    std::string _modelPath;
    std::set<std::string> _refused;
    int _reads = 0;
};

}  // namespace tessel
