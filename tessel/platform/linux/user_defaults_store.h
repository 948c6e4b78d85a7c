#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The per-user key-value database behind UserDefault: typed values under
// string keys, kept in one property-list file.
//
// Player data must survive crashes and power loss, so every change is written
// through at once: the new file goes to a temporary file that is flushed to
// the disk and renamed over the old one, and the previous good file is kept
// beside it as "<file>.bak". The file ends with a CRC-32 line; a file that is
// torn, damaged or unreadable is reported in the log and the backup takes its
// place. A damaged file without a usable backup is moved aside to
// "<file>.damaged" and the store starts empty.
class UserDefaultsStore {
public:
    struct Entry {
        enum class Kind { Boolean, Integer, Real, String, Data };
        Kind kind = Kind::Integer;
        bool boolean = false;
        int64_t integer = 0;
        double real = 0.0;
        std::string text;
        std::vector<unsigned char> bytes;

        bool operator==(const Entry& other) const;
    };

    // The store at defaultFilePath(), created on first use.
    static UserDefaultsStore* getInstance();
    // Writes pending changes and drops the singleton; the next getInstance
    // reads the file again. Runs at exit too.
    static void destroyInstance();
    // "UserDefaults.plist" in the per-user data directory.
    static std::string defaultFilePath();

    explicit UserDefaultsStore(std::string filePath);
    ~UserDefaultsStore();
    UserDefaultsStore(const UserDefaultsStore&) = delete;
    UserDefaultsStore& operator=(const UserDefaultsStore&) = delete;

    // Null when nothing is stored under the key.
    const Entry* objectForKey(const std::string& key) const;

    // Typed reads in the manner of the platform's number and string objects:
    // numbers convert between each other, strings are parsed by their leading
    // number, a byte block reads as nothing. nullopt means "use the default".
    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<int> intForKey(const std::string& key) const;
    std::optional<float> floatForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    // A string, or a number as its text; nothing for a byte block.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Only a stored byte block.
    std::optional<std::vector<unsigned char>> dataForKey(const std::string& key) const;
    // What is stored under the key as the file writes it, for log lines that
    // must show a value as stored rather than as some reader converts it:
    // "<integer>7</integer>", "<string>0x2</string>", "<true/>". A long
    // text is cut, control bytes are escaped, a byte block shows its size;
    // "nothing" when the key is absent.
    std::string describeObject(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setData(const std::string& key, const unsigned char* bytes, size_t size);

    // Writes pending changes (normally there are none: each set writes
    // through, and only a failed write leaves some). True when the disk holds
    // every change.
    bool synchronize();

    const std::string& getFilePath() const { return _path; }
    bool hasPendingChanges() const { return _dirty; }

private:
    void store(const std::string& key, Entry entry);
    void load();
    bool readFile(const std::string& path, std::map<std::string, Entry>* entries,
                  std::string* bytes, std::string* reason) const;
    std::string encode() const;
    void keepBackup();

    std::string _path;
    std::map<std::string, Entry> _entries;  // ordered, so the file is stable
    std::string _lastGoodBytes;             // what the file on disk holds
    bool _fileGood = false;                 // the file at _path passed its checks
    bool _dirty = false;
};

}  // namespace tessel
