#include "user_data_util.h"

#include "tessel/core/log.h"
#include "tessel/core/user_default.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr const char* kFirstUsed = "user_data_first_used";
constexpr const char* kSoundSwitch = "user_data_sound_switch";
constexpr const char* kCoin = "user_data_coin";
constexpr const char* kBestScore = "user_data_best_score";

tessel::UserDefault* store() { return tessel::UserDefault::getInstance(); }

std::string resultKey(int area, int order) { return std::to_string(area) + "_" + std::to_string(order); }
std::string tipsKey(int area, int order) { return "tips_" + resultKey(area, order); }
}  // namespace

bool UserDataUtil::isFirstUsed() { return store()->getBoolForKey(kFirstUsed, true); }
void UserDataUtil::setFirstUsed(bool value) { store()->setBoolForKey(kFirstUsed, value); }
bool UserDataUtil::isSoundOn() { return store()->getBoolForKey(kSoundSwitch, true); }
void UserDataUtil::setSoundOn(bool value) { store()->setBoolForKey(kSoundSwitch, value); }
// A damaged store may hold a negative count; no coins is all it can mean.
int UserDataUtil::getCoin() { return std::max(0, store()->getIntegerForKey(kCoin, 0)); }
void UserDataUtil::setCoin(int coins) { store()->setIntegerForKey(kCoin, coins); }
int UserDataUtil::getBestScore() { return store()->getIntegerForKey(kBestScore, 0); }

int UserDataUtil::getLevelResult(int area, int order) {
    // Read wide too, so that a real number, however large or not a number
    // at all, is seen as it is stored rather than cut to an integer.
    const std::string key = resultKey(area, order);
    const int result = store()->getIntegerForKey(key.c_str(), 0);
    const double stored = store()->getDoubleForKey(key.c_str(), 0.0);
    if (result >= 0 && result <= 2 && stored == static_cast<double>(result)) return result;
    // The game writes nothing else: a damaged store. Not played is all it
    // can mean; storing that says so once, not at every read.
    tessel::log("flood: the stored result %g of level %d-%d is none the game writes; read as not played", stored,
                area, order);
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
