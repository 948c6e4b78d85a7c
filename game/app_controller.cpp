/*
 * Runs the platform's two launch hooks. Before the view exists it starts the rewarded-video,
 * sharing and analytics clients with identifiers read from ClientSettings. Once the view exists it
 * sizes the banner to the screen's width.
 */
#include "app_controller.h"

#include "ad_client.h"
#include "analytics_client.h"
#include "client_settings.h"
#include "share_client.h"

#include "tessel/platform/linux/gl_view_impl.h"

void AppController::applicationWillCreateView() {
    AdClient* ads = AdClient::getInstance();
    ads->startRewardedVideo(ClientSettings::rewardedVideoAppId(), ClientSettings::rewardedVideoAppSignature());
    ads->cacheRewardedVideo();

    ShareClient* share = ShareClient::getInstance();
    share->start(ClientSettings::sharingAppKey(), true);
    share->connectInstagram(false, "#000000");
    // The WeChat id is the fixed prefix joined to the configured value, so a configured "abc" is
    // passed on as "wxabc".
    share->connectWeChat(std::string(kWeChatAppIdPrefix) + ClientSettings::wechatAppId(),
                         ClientSettings::wechatAppSecret(), ClientSettings::ratePageURL());
    share->connectSinaWeibo(ClientSettings::sinaWeiboRedirectURL());

    AnalyticsClient::getInstance()->start(ClientSettings::analyticsAppId(), ClientSettings::analyticsChannelId());
}

void AppController::applicationDidCreateView(tessel::GLViewImpl* view) {
    // The screen's width in points.
    const float width = view ? view->getFrameSize().width / view->getContentScaleFactor() : 0.0f;
    AdClient::getInstance()->initBannerAdView(width);
}
