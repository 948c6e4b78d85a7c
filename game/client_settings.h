// Identifiers and keys of the outside clients (advertising, sharing,
// analytics) and the store addresses. They are deployment values: each one
// can be replaced through its environment variable, and none of them is ever
// written to the log.
#pragma once

#include <string>

namespace ClientSettings {
// The environment variable's value when set and not empty, else the default.
std::string value(const char* environmentName, const char* defaultValue);

std::string rewardedVideoAppId();
std::string rewardedVideoAppSignature();
std::string bannerUnitId();
std::string interstitialUnitId();
std::string sharingAppKey();
std::string wechatAppId();
std::string wechatAppSecret();
// Where the Sina Weibo sign-on returns: a page on the sharing service's own host.
std::string sinaWeiboRedirectURL();
std::string analyticsAppId();
std::string analyticsChannelId();
// The product's store page, where the player rates the game.
std::string ratePageURL();
// The maker's developer page in the store application.
std::string moreGamesPageURL();
}  // namespace ClientSettings
