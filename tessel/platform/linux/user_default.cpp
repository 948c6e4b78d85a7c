#include "tessel/core/user_default.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <tinyxml2.h>

#include "tessel/core/base64.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/core/atomic_file.h"
#include "tessel/platform/linux/user_defaults_store.h"
#include "tessel/platform/linux/user_directories.h"

namespace tessel {

namespace {

UserDefault* s_userDefault = nullptr;
std::string s_legacyFilePath;
// Set once the legacy file failed to read: it is never read again.
bool s_legacyFileSetAside = false;

using XmlDocument = std::unique_ptr<tinyxml2::XMLDocument>;

// A legacy file that cannot be read is kept, unchanged, beside its old
// place (as the store keeps a damaged file of its own) and nothing is
// migrated from it; otherwise every settings read would read and log it again.
void setLegacyFileAside(const char* why) {
    s_legacyFileSetAside = true;
    const std::string& path = UserDefault::getXMLFilePath();
    const std::string aside = path + ".damaged";
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        log("%s: moved %s to %s; nothing is migrated from it", why, path.c_str(), aside.c_str());
    } else {
        log("%s: %s cannot be moved aside; nothing is migrated from it", why, path.c_str());
    }
}

// The legacy element named `key`, or null; `doc` receives the parsed file.
// A file whose root holds no element at all is deleted here.
tinyxml2::XMLElement* findLegacyElement(const char* key, XmlDocument* doc) {
    if (!key || s_legacyFileSetAside) return nullptr;
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils || !fileUtils->isFileExist(UserDefault::getXMLFilePath())) return nullptr;

    *doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string text = fileUtils->getStringFromFile(UserDefault::getXMLFilePath());
    if (text.empty()) {
        setLegacyFileAside("can not read xml file");
        return nullptr;
    }
    (*doc)->Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = (*doc)->RootElement();
    if (!root) {
        setLegacyFileAside("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* element = root->FirstChildElement();
    if (!element) {
        std::remove(UserDefault::getXMLFilePath().c_str());
        return nullptr;
    }
    for (; element; element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), key) == 0) return element;
    }
    return nullptr;
}

// Removes the element and writes the file back (indented), replacing it as
// a whole so that a crash never leaves a half-written file.
void deleteLegacyElement(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* element) {
    if (!doc || !element) return;
    element->Parent()->DeleteChild(element);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    std::string error;
    if (!writeFileAtomically(UserDefault::getXMLFilePath(), std::string(printer.CStr(), printer.CStrSize() - 1),
                             0600, &error)) {
        log("UserDefault: cannot update %s: %s", UserDefault::getXMLFilePath().c_str(), error.c_str());
    }
}

// Moves the legacy value of `key`, if any, into the database. `migrate`
// converts the element's text and stores it, answering false when the text
// has no value (the element then stays). True when a value was migrated.
bool migrateLegacyValue(const char* key, const std::function<bool(const char* text)>& migrate) {
    XmlDocument doc;
    tinyxml2::XMLElement* element = findLegacyElement(key, &doc);
    if (!element) return false;
    if (const tinyxml2::XMLNode* first = element->FirstChild()) {
        if (!migrate(first->Value())) return false;
        // The file loses the element only once the database copy is on the
        // disk; otherwise the next lookup migrates it again.
        UserDefaultsStore* s = UserDefaultsStore::getInstance();
        if (s && s->synchronize()) deleteLegacyElement(doc.get(), element);
        return true;
    }
    deleteLegacyElement(doc.get(), element);
    return false;
}

// Setters drop the key's legacy element once the new value is stored (so a
// crash in between loses nothing).
void dropLegacyValue(const char* key) {
    XmlDocument doc;
    // Two statements: the lookup fills `doc`, and argument evaluation order
    // is unspecified, so `doc.get()` must be read only after it.
    tinyxml2::XMLElement* element = findLegacyElement(key, &doc);
    deleteLegacyElement(doc.get(), element);
}

UserDefaultsStore* store() { return UserDefaultsStore::getInstance(); }

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (s_legacyFilePath.empty()) s_legacyFilePath = userCacheDirectory() + "UserDefault.xml";
    if (!s_userDefault) {
        s_userDefault = new (std::nothrow) UserDefault();
        registerResetPurge(&UserDefault::destroyInstance);
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    delete s_userDefault;
    s_userDefault = nullptr;
    s_legacyFilePath.clear();
    s_legacyFileSetAside = false;
    UserDefaultsStore::destroyInstance();
}

const std::string& UserDefault::getXMLFilePath() {
    // The path is state the director's reset clears too.
    registerResetPurge(&UserDefault::destroyInstance);
    if (s_legacyFilePath.empty()) s_legacyFilePath = userCacheDirectory() + "UserDefault.xml";
    return s_legacyFilePath;
}

// --- getters ---------------------------------------------------------------------

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    bool value = defaultValue;
    if (migrateLegacyValue(key, [&](const char* text) {
            value = std::strcmp(text, "true") == 0;
            UserDefaultsStore* s = store();
            if (s) s->setBool(key, value);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    return s->boolForKey(key).value_or(defaultValue);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    int value = defaultValue;
    if (migrateLegacyValue(key, [&](const char* text) {
            value = std::atoi(text);
            UserDefaultsStore* s = store();
            if (s) s->setInteger(key, value);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    return s->intForKey(key).value_or(defaultValue);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    float value = defaultValue;
    if (migrateLegacyValue(key, [&](const char* text) {
            value = static_cast<float>(std::atof(text));
            UserDefaultsStore* s = store();
            if (s) s->setFloat(key, value);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    return s->floatForKey(key).value_or(defaultValue);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    double value = defaultValue;
    if (migrateLegacyValue(key, [&](const char* text) {
            value = std::atof(text);
            UserDefaultsStore* s = store();
            if (s) s->setDouble(key, value);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    return s->doubleForKey(key).value_or(defaultValue);
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string value = defaultValue;
    if (migrateLegacyValue(key, [&](const char* text) {
            value = text;
            UserDefaultsStore* s = store();
            if (s) s->setString(key, value);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    return s->stringForKey(key).value_or(defaultValue);
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
    Data value;
    if (migrateLegacyValue(key, [&](const char* text) {
            unsigned char* bytes = nullptr;
            const unsigned int length =
                base64Decode(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)),
                             &bytes);
            if (length == 0) {
                std::free(bytes);
                return false;
            }
            value.fastSet(bytes, static_cast<ssize_t>(length));
            UserDefaultsStore* s = store();
            if (s) s->setData(key, bytes, length);
            return s != nullptr;
        })) {
        return value;
    }
    UserDefaultsStore* s = store();
    if (!key || !s) return defaultValue;
    const auto stored = s->dataForKey(key);
    if (!stored) return defaultValue;
    value.copy(stored->data(), static_cast<ssize_t>(stored->size()));
    return value;
}

// --- setters ---------------------------------------------------------------------

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (UserDefaultsStore* s = store(); s && key) s->setBool(key, value);
    dropLegacyValue(key);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (UserDefaultsStore* s = store(); s && key) s->setInteger(key, value);
    dropLegacyValue(key);
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (UserDefaultsStore* s = store(); s && key) s->setFloat(key, value);
    dropLegacyValue(key);
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (UserDefaultsStore* s = store(); s && key) s->setDouble(key, value);
    dropLegacyValue(key);
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (UserDefaultsStore* s = store(); s && key) s->setString(key, value);
    dropLegacyValue(key);
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    if (UserDefaultsStore* s = store(); s && key) {
        s->setData(key, value.getBytes(), value.getSize() > 0 ? static_cast<size_t>(value.getSize()) : 0);
    }
    dropLegacyValue(key);
}

void UserDefault::flush() {
    if (UserDefaultsStore* s = store()) s->synchronize();
}

}  // namespace tessel
