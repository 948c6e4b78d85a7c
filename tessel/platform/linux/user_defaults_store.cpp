/*
 * Keeps typed values under string keys in memory and mirrors them to one property-list file whose
 * last line is a CRC-32 of everything before it. The constructor loads the file once; if it fails
 * its checks, the ".bak" copy is used, and failing that the file is moved aside and the store
 * starts empty. Every setter goes through store(), which skips unchanged values and otherwise
 * writes through with synchronize(). synchronize() encodes all entries, makes the current file the
 * backup, then replaces the file. The typed getters convert between kinds on read. One shared
 * instance is created lazily; an exit hook destroys it, and the destructor writes any pending
 * change.
 */
#include "tessel/platform/linux/user_defaults_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tessel/core/log.h"
#include "tessel/core/atomic_file.h"
#include "tessel/platform/linux/plist.h"
#include "tessel/platform/linux/user_directories.h"

namespace tessel {

namespace {

// Cleared by destroyInstance, so the next getInstance builds a fresh store that reads the file
// again.
UserDefaultsStore* s_sharedStore = nullptr;
// Lets the exit hook be registered at most once across destroy and recreate cycles; if atexit
// fails it stays false and the next creation tries again.
bool s_exitHookInstalled = false;

// A store file larger than this is treated as damaged rather than read.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

// The last line of every store file: the CRC-32 of everything before it.
constexpr const char* kChecksumPrefix = "<!-- crc32 ";
constexpr const char* kChecksumSuffix = " -->\n";
// The prefix is 11 characters, then 8 hex digits, then the 5-character suffix, for 24 in all; this
// must change with either string.
constexpr size_t kChecksumLineSize = 11 + 8 + 5;

// crc32 takes a uInt length, so larger inputs are fed in chunks of at most 2^30 bytes, continuing
// the running value.
uint32_t checksumOf(const char* bytes, size_t size) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes), chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

// Lowercase and zero-padded, for example 0x1a2b gives "<!-- crc32 00001a2b -->\n"; readFile
// compares this text exactly, so any other spelling counts as a mismatch.
std::string checksumLine(uint32_t crc) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    return std::string(kChecksumPrefix) + hex + kChecksumSuffix;
}

// NaN and the infinities get fixed spellings; other values take the shortest text that reads back
// as the same double, so 0.1 gives "0.1".
std::string formatReal(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

// A string read as a number: leading blanks, an optional sign and the longest
// number that follows; 0 when there is none.
double leadingReal(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Parses the leading base-10 digits and clamps to int: "  42abc" gives 42, "99999999999" gives
// INT_MAX, and "abc" gives 0.
int leadingInt(const std::string& s) {
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// True for a text that starts (after blanks, a sign and zeros) with Y, y, T,
// t or a digit 1 to 9.
bool leadingBool(const std::string& s) {
    // Examples: " -007" is true, "0" and "000" are false, "no" is false, "yes" is true.
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Destroying the store at exit runs its destructor, which writes any change still pending.
void exitHook() { UserDefaultsStore::destroyInstance(); }

}  // namespace

bool UserDefaultsStore::Entry::operator==(const Entry& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::Boolean: return boolean == other.boolean;
        case Kind::Integer: return integer == other.integer;
        // Compared bit for bit, so an identical NaN counts as equal and writes nothing, while -0.0
        // over 0.0 counts as a change.
        case Kind::Real: return std::memcmp(&real, &other.real, sizeof real) == 0;
        case Kind::String: return text == other.text;
        case Kind::Data: return bytes == other.bytes;
    }
    return false;
}

UserDefaultsStore* UserDefaultsStore::getInstance() {
    if (!s_sharedStore) {
        s_sharedStore = new (std::nothrow) UserDefaultsStore(defaultFilePath());
        if (s_sharedStore && !s_exitHookInstalled) {
            // atexit answers 0 on success.
            s_exitHookInstalled = std::atexit(&exitHook) == 0;
        }
    }
    return s_sharedStore;
}

void UserDefaultsStore::destroyInstance() {
    delete s_sharedStore;
    s_sharedStore = nullptr;
}

std::string UserDefaultsStore::defaultFilePath() { return userDataDirectory() + "UserDefaults.plist"; }

// Loading in the constructor means an instance always reflects the file, or its backup, as it was
// when created.
UserDefaultsStore::UserDefaultsStore(std::string filePath) : _path(std::move(filePath)) { load(); }

// Retries a write that failed earlier; a clean store returns at once.
UserDefaultsStore::~UserDefaultsStore() { synchronize(); }

// --- reading the file --------------------------------------------------------

bool UserDefaultsStore::readFile(const std::string& path, std::map<std::string, Entry>* entries,
                                 std::string* bytes, std::string* reason) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ENOENT ? "missing" : std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The size is checked before the buffer is allocated, so a huge or special file is rejected
    // without being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        *reason = "not a regular file of a plausible size";
        return false;
    }
    std::string content(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        // Retries reads interrupted by a signal and continues after short reads; an end of file or
        // an error stops early, and the resize keeps only the bytes actually read.
        const ssize_t n = ::read(fd, &content[done], content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(done);

    if (content.size() < kChecksumLineSize) {
        *reason = "truncated";
        return false;
    }
    const size_t bodySize = content.size() - kChecksumLineSize;
    // The last 24 bytes must equal the checksum line recomputed over the body, so a torn or
    // altered file fails here before parsing.
    if (content.compare(bodySize, kChecksumLineSize,
                        checksumLine(checksumOf(content.data(), bodySize))) != 0) {
        *reason = "checksum mismatch (torn or damaged)";
        return false;
    }
    PlistObject root;
    // Only the body is parsed; the checksum line is left out.
    if (!plist::parse(content.data(), bodySize, &root) || root.type != PlistObject::Type::Dictionary) {
        *reason = "not a property-list dictionary";
        return false;
    }
    std::map<std::string, Entry> result;
    for (auto& [key, object] : root.dictionary) {
        Entry e;
        switch (object.type) {
            case PlistObject::Type::Boolean:
                e.kind = Entry::Kind::Boolean;
                e.boolean = object.boolean;
                break;
            case PlistObject::Type::Integer:
                e.kind = Entry::Kind::Integer;
                e.integer = object.integer;
                break;
            case PlistObject::Type::Real:
                e.kind = Entry::Kind::Real;
                e.real = object.real;
                break;
            case PlistObject::Type::String:
                e.kind = Entry::Kind::String;
                e.text = std::move(object.text);
                break;
            case PlistObject::Type::Data:
                e.kind = Entry::Kind::Data;
                e.bytes = std::move(object.data);
                break;
            default:
                // An entry of another kind is skipped rather than failing the whole file.
                continue;  // the store never writes other kinds
        }
        result[key] = std::move(e);
    }
    // Outputs change only on success, so a failed read leaves the caller's map and bytes
    // untouched.
    entries->swap(result);
    bytes->swap(content);
    return true;
}

void UserDefaultsStore::load() {
    // A process killed in the middle of a write leaves its temporary file
    // behind; without this they would pile up, one per kill.
    const int stale = removeStaleTemporaries(_path) + removeStaleTemporaries(_path + ".bak");
    if (stale > 0) log("UserDefaultsStore: removed %d unfinished temporary file(s) beside %s", stale, _path.c_str());
    std::string reason;
    if (readFile(_path, &_entries, &_lastGoodBytes, &reason)) {
        _fileGood = true;
        return;
    }
    // An absent file is normal on first run; it is neither moved aside nor logged below.
    const bool missing = reason == "missing";
    const std::string backupPath = _path + ".bak";
    std::string backupReason;
    if (readFile(backupPath, &_entries, &_lastGoodBytes, &backupReason)) {
        log("UserDefaultsStore: %s: %s; restored the last good copy from %s", _path.c_str(),
            reason.c_str(), backupPath.c_str());
        // Put the good copy back in place at once.
        std::string error;
        // The backup's bytes are written back under the main path, so the next keepBackup links a
        // good file.
        if (writeFileAtomically(_path, _lastGoodBytes, 0600, &error)) {
            _fileGood = true;
        } else {
            log("UserDefaultsStore: cannot restore %s: %s", _path.c_str(), error.c_str());
            // _fileGood stays false, so keepBackup will not overwrite the good ".bak" with the
            // unreadable main file; the pending write retries the restore.
            _dirty = true;
        }
        return;
    }
    // With the file missing and no backup, the store starts empty silently; _dirty stays false, so
    // nothing is written until the first set.
    if (!missing) {
        // Keep the damaged file for inspection rather than overwrite it.
        const std::string aside = _path + ".damaged";
        const bool moved = ::rename(_path.c_str(), aside.c_str()) == 0;
        log("UserDefaultsStore: %s: %s, and no usable backup (%s); %s%s; starting empty", _path.c_str(),
            reason.c_str(), backupReason.c_str(), moved ? "moved it to " : "could not move it aside",
            moved ? aside.c_str() : "");
    }
    _entries.clear();
    _lastGoodBytes.clear();
}

// --- writing the file --------------------------------------------------------

std::string UserDefaultsStore::encode() const {
    // _entries is ordered by key, so equal contents always encode to identical bytes.
    PlistObject root = PlistObject::makeDictionary();
    root.dictionary.reserve(_entries.size());
    for (const auto& [key, e] : _entries) {
        switch (e.kind) {
            case Entry::Kind::Boolean: root.dictionary.emplace_back(key, PlistObject::makeBoolean(e.boolean)); break;
            case Entry::Kind::Integer: root.dictionary.emplace_back(key, PlistObject::makeInteger(e.integer)); break;
            case Entry::Kind::Real: root.dictionary.emplace_back(key, PlistObject::makeReal(e.real)); break;
            case Entry::Kind::String: root.dictionary.emplace_back(key, PlistObject::makeString(e.text)); break;
            case Entry::Kind::Data: root.dictionary.emplace_back(key, PlistObject::makeData(e.bytes)); break;
        }
    }
    std::string body = plist::serialize(root);
    // The checksum covers exactly the serialized body, matching what readFile recomputes.
    body += checksumLine(checksumOf(body.data(), body.size()));
    return body;
}

// The file about to be replaced becomes the backup: a hard link keeps its
// bytes without copying them; where links are not available, a copy of what
// it holds is written instead.
void UserDefaultsStore::keepBackup() {
    // Skipped when the current file failed its checks or was never written, so a bad file never
    // replaces a good backup.
    if (!_fileGood) return;
    const std::string backupPath = _path + ".bak";
    const std::string linkPath = backupPath + ".link";
    ::unlink(linkPath.c_str());
    // The hard link shares the current file's bytes; once the main path is replaced, ".bak" still
    // holds the old bytes, and rename swaps the old backup out in one step.
    if (::link(_path.c_str(), linkPath.c_str()) == 0 &&
        ::rename(linkPath.c_str(), backupPath.c_str()) == 0) {
        return;
    }
    ::unlink(linkPath.c_str());
    // _lastGoodBytes equals what the main file holds, so the copy matches it; a failure here is
    // not reported.
    writeFileAtomically(backupPath, _lastGoodBytes, 0600);
}

bool UserDefaultsStore::synchronize() {
    // A clean store needs no write, so callers can synchronize freely.
    if (!_dirty) return true;
    const size_t slash = _path.find_last_of('/');
    // Creates the parent directory; a path at the root ("/name") or with no slash skips this.
    if (slash != std::string::npos && slash > 0) makeDirectories(_path.substr(0, slash));
    std::string bytes = encode();
    // The backup must be taken before the file is replaced, and after encoding, so a failed encode
    // cannot disturb either file.
    keepBackup();
    std::string error;
    if (!writeFileAtomically(_path, bytes, 0600, &error)) {
        log("UserDefaultsStore: cannot write %s: %s", _path.c_str(), error.c_str());
        // _dirty stays true, so the next set or synchronize tries again; the backup already holds
        // the previous file.
        return false;
    }
    // After the swap _lastGoodBytes is the new file content, which the next keepBackup falls back
    // to.
    _lastGoodBytes.swap(bytes);
    _fileGood = true;
    _dirty = false;
    return true;
}

// --- access --------------------------------------------------------------------

const UserDefaultsStore::Entry* UserDefaultsStore::objectForKey(const std::string& key) const {
    const auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

std::optional<bool> UserDefaultsStore::boolForKey(const std::string& key) const {
    const Entry* e = objectForKey(key);
    if (!e) return std::nullopt;
    switch (e->kind) {
        case Entry::Kind::Boolean: return e->boolean;
        // Numbers read as true when nonzero; strings follow leadingBool.
        case Entry::Kind::Integer: return e->integer != 0;
        case Entry::Kind::Real: return e->real != 0.0;
        case Entry::Kind::String: return leadingBool(e->text);
        case Entry::Kind::Data: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> UserDefaultsStore::intForKey(const std::string& key) const {
    const Entry* e = objectForKey(key);
    if (!e) return std::nullopt;
    switch (e->kind) {
        case Entry::Kind::Boolean: return e->boolean ? 1 : 0;
        // Wider integers keep their low 32 bits.
        case Entry::Kind::Integer: return static_cast<int>(static_cast<uint32_t>(e->integer));
        // Unlike wide integers, reals saturate: 1e12 reads as INT_MAX.
        case Entry::Kind::Real: return clampToInt(e->real);
        case Entry::Kind::String: return leadingInt(e->text);
        case Entry::Kind::Data: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> UserDefaultsStore::doubleForKey(const std::string& key) const {
    const Entry* e = objectForKey(key);
    if (!e) return std::nullopt;
    switch (e->kind) {
        case Entry::Kind::Boolean: return e->boolean ? 1.0 : 0.0;
        case Entry::Kind::Integer: return static_cast<double>(e->integer);
        case Entry::Kind::Real: return e->real;
        case Entry::Kind::String: return leadingReal(e->text);
        case Entry::Kind::Data: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<float> UserDefaultsStore::floatForKey(const std::string& key) const {
    const std::optional<double> v = doubleForKey(key);
    if (!v) return std::nullopt;
    // Doubles beyond float range become infinity.
    return static_cast<float>(*v);
}

std::optional<std::string> UserDefaultsStore::stringForKey(const std::string& key) const {
    const Entry* e = objectForKey(key);
    if (!e) return std::nullopt;
    switch (e->kind) {
        // Booleans read as "1" and "0", not "true" and "false".
        case Entry::Kind::Boolean: return std::string(e->boolean ? "1" : "0");
        case Entry::Kind::Integer: return std::to_string(e->integer);
        case Entry::Kind::Real: return formatReal(e->real);
        case Entry::Kind::String: return e->text;
        case Entry::Kind::Data: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> UserDefaultsStore::dataForKey(const std::string& key) const {
    const Entry* e = objectForKey(key);
    // No conversion here: any kind other than a byte block reads as nothing.
    if (!e || e->kind != Entry::Kind::Data) return std::nullopt;
    return e->bytes;
}

std::string UserDefaultsStore::describeObject(const std::string& key) const {
    // Enough to recognise a value; a damaged store may hold megabytes.
    constexpr size_t kShownTextBytes = 40;
    const Entry* e = objectForKey(key);
    if (!e) return "nothing";
    switch (e->kind) {
        case Entry::Kind::Boolean: return e->boolean ? "<true/>" : "<false/>";
        case Entry::Kind::Integer: return "<integer>" + std::to_string(e->integer) + "</integer>";
        case Entry::Kind::Real: return "<real>" + formatReal(e->real) + "</real>";
        case Entry::Kind::String: {
            std::string shown = "<string>";
            size_t n = std::min(e->text.size(), kShownTextBytes);
            // A cut falls between characters, not inside one.
            while (n > 0 && n < e->text.size() && (static_cast<unsigned char>(e->text[n]) & 0xC0) == 0x80) --n;
            for (size_t i = 0; i < n; ++i) {
                const unsigned char c = static_cast<unsigned char>(e->text[i]);
                // Control bytes and DEL are shown as \xNN; the 5-byte buffer holds those four
                // characters and the terminator.
                if (c < 0x20 || c == 0x7f) {
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    shown += escaped;
                } else {
                    shown += static_cast<char>(c);
                }
            }
            // Marks that the text was cut.
            if (n < e->text.size()) shown += "...";
            return shown + "</string>";
        }
        case Entry::Kind::Data: return "<data> of " + std::to_string(e->bytes.size()) + " bytes";
    }
    return "nothing";
}

void UserDefaultsStore::store(const std::string& key, Entry entry) {
    const auto it = _entries.find(key);
    if (it != _entries.end() && it->second == entry) {
        // An unchanged value writes nothing but still retries a pending failed write.
        if (_dirty) synchronize();
        return;
    }
    _entries[key] = std::move(entry);
    _dirty = true;
    // The result is not checked; a failed write leaves _dirty set for the next call to retry.
    synchronize();
}

void UserDefaultsStore::setBool(const std::string& key, bool value) {
    Entry e;
    e.kind = Entry::Kind::Boolean;
    e.boolean = value;
    store(key, std::move(e));
}

void UserDefaultsStore::setInteger(const std::string& key, int value) {
    Entry e;
    e.kind = Entry::Kind::Integer;
    e.integer = value;
    store(key, std::move(e));
}

void UserDefaultsStore::setFloat(const std::string& key, float value) {
    // A float is kept as a Real double and narrowed again by floatForKey.
    setDouble(key, static_cast<double>(value));
}

void UserDefaultsStore::setDouble(const std::string& key, double value) {
    Entry e;
    e.kind = Entry::Kind::Real;
    e.real = value;
    store(key, std::move(e));
}

void UserDefaultsStore::setString(const std::string& key, const std::string& value) {
    Entry e;
    e.kind = Entry::Kind::String;
    e.text = value;
    store(key, std::move(e));
}

void UserDefaultsStore::setData(const std::string& key, const unsigned char* bytes, size_t size) {
    Entry e;
    e.kind = Entry::Kind::Data;
    // A null pointer or zero size still stores a byte-block entry, so dataForKey returns an empty
    // vector, not nullopt.
    if (bytes && size > 0) e.bytes.assign(bytes, bytes + size);
    store(key, std::move(e));
}

}  // namespace tessel
