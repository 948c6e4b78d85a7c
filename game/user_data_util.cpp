#include "user_data_util.h"

#include "tessel/core/log.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/user_defaults_store.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {
constexpr const char* kFirstUsed = "user_data_first_used";
constexpr const char* kSoundSwitch = "user_data_sound_switch";
constexpr const char* kCoin = "user_data_coin";
constexpr const char* kBestScore = "user_data_best_score";

using StoredEntry = tessel::UserDefaultsStore::Entry;

tessel::UserDefault* store() { return tessel::UserDefault::getInstance(); }

std::string resultKey(int area, int order) { return std::to_string(area) + "_" + std::to_string(order); }
std::string tipsKey(int area, int order) { return "tips_" + resultKey(area, order); }

// What the database holds under the key, kind and all, so that values the
// game never writes are told from its own; null when nothing is stored. The
// typed getter runs first: it moves a value of the older settings file in.
const StoredEntry* storedEntry(const char* key) {
    store()->getIntegerForKey(key, 0);
    const tessel::UserDefaultsStore* database = tessel::UserDefaultsStore::getInstance();
    return database ? database->objectForKey(key) : nullptr;
}

std::string describeStored(const char* key) {
    const tessel::UserDefaultsStore* database = tessel::UserDefaultsStore::getInstance();
    return database ? database->describeObject(key) : std::string("nothing");
}

bool isIntegerIn(const StoredEntry& entry, int64_t low, int64_t high) {
    return entry.kind == StoredEntry::Kind::Integer && entry.integer >= low && entry.integer <= high;
}
}  // namespace

bool UserDataUtil::isFirstUsed() { return store()->getBoolForKey(kFirstUsed, true); }
void UserDataUtil::setFirstUsed(bool value) { store()->setBoolForKey(kFirstUsed, value); }
bool UserDataUtil::isSoundOn() { return store()->getBoolForKey(kSoundSwitch, true); }
void UserDataUtil::setSoundOn(bool value) { store()->setBoolForKey(kSoundSwitch, value); }

int UserDataUtil::getCoin() {
    const StoredEntry* entry = storedEntry(kCoin);
    if (!entry) return 0;
    if (isIntegerIn(*entry, 0, INT_MAX)) return static_cast<int>(entry->integer);
    // The number as stored, before any reader narrows it to 32 bits.
    const double wide = entry->kind == StoredEntry::Kind::Integer ? static_cast<double>(entry->integer)
                                                                   : store()->getDoubleForKey(kCoin, 0.0);
    if (wide >= 0.0 && wide <= static_cast<double>(INT_MAX)) return store()->getIntegerForKey(kCoin, 0);
    // A damaged store: no coins below zero, no more than a count can hold.
    // Storing the clamped count says so once, not at every read.
    const int coins = wide > 0.0 ? INT_MAX : 0;
    tessel::log("flood: the stored coin count %s is out of range; read as %d", describeStored(kCoin).c_str(), coins);
    store()->setIntegerForKey(kCoin, coins);
    return coins;
}

void UserDataUtil::setCoin(int coins) { store()->setIntegerForKey(kCoin, coins); }
int UserDataUtil::getBestScore() { return store()->getIntegerForKey(kBestScore, 0); }

int UserDataUtil::getLevelResult(int area, int order) {
    const std::string key = resultKey(area, order);
    const StoredEntry* entry = storedEntry(key.c_str());
    if (!entry) return 0;
    // The game stores a result as the integer 0, 1 or 2 and nothing else.
    if (isIntegerIn(*entry, 0, 2)) return static_cast<int>(entry->integer);
    // A damaged store. Not played is all it can mean; storing that says so
    // once, not at every read.
    tessel::log("flood: the stored result %s of level %d-%d is none the game writes; read as not played",
                describeStored(key.c_str()).c_str(), area, order);
    store()->setIntegerForKey(key.c_str(), 0);
    return 0;
}

void UserDataUtil::setLevelResult(int area, int order, int result) {
    if (getLevelResult(area, order) > result) return;
    store()->setIntegerForKey(resultKey(area, order).c_str(), result);
}

bool UserDataUtil::isTipsUnlocked(int area, int order) {
    return store()->getBoolForKey(tipsKey(area, order).c_str(), false);
}

void UserDataUtil::setTipsUnlocked(int area, int order, bool unlocked) {
    store()->setBoolForKey(tipsKey(area, order).c_str(), unlocked);
}
