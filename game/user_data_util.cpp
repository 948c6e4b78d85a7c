#include "user_data_util.h"

#include "tessel/core/user_default.h"

#include <algorithm>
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
    return store()->getIntegerForKey(resultKey(area, order).c_str(), 0);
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
