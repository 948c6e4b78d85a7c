#include "ad_client.h"

#include "platform_bridge.h"

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"

#include <cstdlib>
#include <cstring>

namespace {
AdClient* s_client = nullptr;

// The client's error code when nothing can be filled.
constexpr int kNoAdFound = 6;
const char* const kVideoKey = "rewarded_video";

AdClient::Outcome outcomeFromEnvironment() {
    const char* text = std::getenv("FLOOD_AD_OUTCOME");
    if (text && std::strcmp(text, "cancel") == 0) return AdClient::Outcome::Cancel;
    if (text && std::strcmp(text, "fail") == 0) return AdClient::Outcome::Fail;
    return AdClient::Outcome::Complete;
}

float secondsFromEnvironment() {
    const char* text = std::getenv("FLOOD_AD_VIDEO_SECONDS");
    if (!text || !text[0]) return 2.0f;
    char* end = nullptr;
    const float seconds = std::strtof(text, &end);
    // Not a number, negative or absurd: the default.
    return (*end == '\0' && seconds >= 0.0f && seconds <= 600.0f) ? seconds : 2.0f;
}
}  // namespace

AdClient* AdClient::getInstance() {
    if (!s_client) s_client = new AdClient();
    return s_client;
}

void AdClient::destroyInstance() {
    delete s_client;
    s_client = nullptr;
}

AdClient::AdClient() : _outcome(outcomeFromEnvironment()), _videoSeconds(secondsFromEnvironment()) {}

AdClient::~AdClient() {
    // A video still playing must not call back into a destroyed client.
    if (_videoScheduler) {
        _videoScheduler->unschedule(kVideoKey, this);
        _videoScheduler->release();
    }
}

void AdClient::startRewardedVideo(const std::string& appId, const std::string& appSignature) {
    _videoAppId = appId;
    _videoAppSignature = appSignature;
    tessel::log("rewarded video client started");
}

void AdClient::initBannerAdView(float screenWidth) {
    _bannerX = (screenWidth - kBannerWidth) / 2;
    tessel::log("frame:%.1f,%.1f", _bannerX, 0.0);
    _bannerLoaded = _outcome != Outcome::Fail;
    if (_bannerLoaded) tessel::log("Received ad");
    else tessel::log("Failed to receive ad with error: %s", "Request Error: No ad to show.");
    createAndLoadInterstitial();
}

void AdClient::createAndLoadInterstitial() {
    _interstitialReady = _outcome != Outcome::Fail;
    if (!_interstitialReady) {
        tessel::log("interstitialDidFailToReceiveAdWithError: %s", "Request Error: No ad to show.");
    }
}

bool AdClient::showIntersAd() {
    if (!_interstitialReady) {
        tessel::log("showIntersAd: no interstitial ready");
        return false;
    }
    tessel::log("showIntersAd: interstitial presented");
    // Nothing is shown here, so the interstitial is dismissed at once and,
    // as after every dismissal, a new one is loaded in its place.
    tessel::log("interstitialDidDismissScreen");
    createAndLoadInterstitial();
    return true;
}

void AdClient::cacheRewardedVideo() {
    if (_outcome == Outcome::Fail) {
        _videoCached = false;
        tessel::log("%s", loadFailureLine(AdKind::RewardedVideo, kNoAdFound).c_str());
        return;
    }
    if (!_videoCached && !_videoPlaying) {
        _videoCached = true;
        tessel::log("didCacheRewardedVideo");
    }
}

bool AdClient::hasAwardVideo() {
    cacheRewardedVideo();
    return _videoCached;
}

bool AdClient::showVideoAd() {
    cacheRewardedVideo();
    if (!_videoCached || _videoPlaying) {
        tessel::log("cacheRewardedVideo false");
        return false;
    }
    tessel::log("cacheRewardedVideo true");
    _videoCached = false;
    _videoPlaying = true;
    const Outcome outcome = _outcome;
    // The scheduler is kept until the video ends, so the client can always
    // take its pending end back.
    _videoScheduler = tessel::Director::getInstance()->getScheduler();
    _videoScheduler->retain();
    _videoScheduler->schedule([this, outcome](float) { endVideo(outcome); }, this, 0.0f, 0, _videoSeconds, false,
                              kVideoKey);
    return true;
}

void AdClient::endVideo(Outcome outcome) {
    _videoPlaying = false;
    // Released after this call: the running timer is kept alive until it returns.
    _videoScheduler->autorelease();
    _videoScheduler = nullptr;
    if (outcome == Outcome::Complete) {
        tessel::log("completed rewarded video view at location %s with reward amount %d", kLocation, 1);
        onRewardedVideoCompleted();
    }
    tessel::log("didDismissRewardedVideo!");
    tessel::log("didCloseRewardedVideo!");
    // Closing is the only trigger of the reward, also for a video closed early.
    onRewardedVideoClosed();
}

std::string AdClient::loadFailureLine(AdKind kind, int code) {
    const char* what = kind == AdKind::Interstitial    ? "Interstitial"
                       : kind == AdKind::RewardedVideo ? "Rewarded Video"
                                                       : "More Apps";
    const char* reason = "unknown error";
    switch (code) {
        case 0: reason = "internal error"; break;
        case 1: reason = "no Internet connection"; break;
        case 2: reason = "too many connections"; break;
        case 3: reason = "wrong orientation"; break;
        case 4: reason = "first session"; break;
        case 5: reason = "network error"; break;
        case 6: reason = kind == AdKind::MoreApps ? "Apps not found" : "no ad found"; break;
        case 7: reason = "session not started"; break;
        case 9: reason = kind == AdKind::MoreApps ? "unknown error" : "missing location parameter"; break;
        default: break;
    }
    return std::string("Failed to load ") + what + ", " + reason + " !";
}
