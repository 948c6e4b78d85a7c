#pragma once

#include <string>

#include "tessel/core/data.h"

namespace tessel {

// The persistent store of small typed values (player data, settings). It
// keeps nothing itself: values live in the per-user defaults database
// (UserDefaultsStore), where every change reaches the disk at once.
//
// Values of an older storage, the XML file "UserDefault.xml" in the user's
// cache directory, move into the database key by key: whenever a key is read
// or written and the file holds an element of that name, the value is taken
// from the file (when reading), stored in the database, and the element is
// deleted from the file; a file whose root has no element left is deleted.
// A file that cannot be read (empty, or no XML root) is logged once, moved
// aside unchanged as "UserDefault.xml.damaged" and nothing is taken from it.
//
// A null key reads as the default and writes nothing.
//
// Declared here so that every module can reach the settings; the platform
// layer implements it over its own settings database, and the director's
// reset destroys it once it was created.
class UserDefault {
public:
    static UserDefault* getInstance();
    static UserDefault* getSharedInstance() { return getInstance(); }
    // Drops the singleton and closes the database (after writing anything
    // still pending); the next getInstance starts afresh.
    static void destroyInstance();
    // The path of the older XML storage.
    static const std::string& getXMLFilePath();

    virtual ~UserDefault() = default;

    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes pending changes of the database to the disk.
    virtual void flush();

protected:
    UserDefault() = default;
};

}  // namespace tessel
