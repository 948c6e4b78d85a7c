/*
 * Resolves each outside-client setting from its environment variable and falls back to the
 * built-in default. Every accessor reads the environment again on each call, so nothing is cached
 * here.
 */
#include "client_settings.h"

#include <cstdlib>

namespace ClientSettings {

std::string value(const char* environmentName, const char* defaultValue) {
    const char* set = std::getenv(environmentName);
    // An empty variable counts as unset, so a variable set to "" still yields the default.
    return set && set[0] ? std::string(set) : std::string(defaultValue);
}

// No accessor checks its value; whatever the variable holds is passed on unchanged.
std::string rewardedVideoAppId() { return value("FLOOD_VIDEO_APP_ID", "4e1fa07b9c3d52e8b6a0d4f1"); }
std::string rewardedVideoAppSignature() {
    return value("FLOOD_VIDEO_APP_SIGNATURE", "a9c04e7d1b2f8e6350c7d9a2e4b81f06c3d75e92");
}
std::string bannerUnitId() { return value("FLOOD_BANNER_UNIT_ID", "4702915836021573/8062317495"); }
std::string interstitialUnitId() { return value("FLOOD_INTERSTITIAL_UNIT_ID", "4702915836021573/5927140386"); }
std::string sharingAppKey() { return value("FLOOD_SHARING_APP_KEY", "7b72c8149baf0600c313edc7"); }
std::string wechatAppId() { return value("FLOOD_WECHAT_APP_ID", "30e9d4a7c1b58f62"); }
std::string wechatAppSecret() { return value("FLOOD_WECHAT_APP_SECRET", "e05dd14b0ea8e6a87c73a5e8b30a049c"); }
std::string sinaWeiboRedirectURL() {
    return value("FLOOD_SINA_WEIBO_REDIRECT_URL", "https://sharing.invalid/sina2/callback");
}
std::string analyticsAppId() { return value("FLOOD_ANALYTICS_APP_ID", "A3C91E07B4D28F65C0E7A19B3D54F2E8"); }
std::string analyticsChannelId() { return value("FLOOD_ANALYTICS_CHANNEL_ID", "102"); }
// The default is returned as it stands, query string included; nothing here encodes or checks it.
std::string ratePageURL() {
    return value("FLOOD_RATE_PAGE_URL", "https://itunes.apple.com/app/id0000000000?l=zh&ls=1&mt=8");
}
std::string moreGamesPageURL() {
    return value("FLOOD_MORE_GAMES_PAGE_URL", "itms-apps://itunes.apple.com/developer/id0000000000");
}

}  // namespace ClientSettings
