// The advertising clients' local stand-in. Linux has no advertising service:
// banners and interstitials show nothing, and a rewarded video "plays" for a
// short time on the director's scheduler and then reports its end, so the
// coin reward runs through the same callbacks as on a device.
//
// The outcome comes from FLOOD_AD_OUTCOME ("complete", the default;
// "cancel": videos are closed before they complete; "fail": nothing loads)
// and the playing time from FLOOD_AD_VIDEO_SECONDS (default 2); tests set
// both directly.
#pragma once

#include <string>

namespace tessel {
class Scheduler;
}

class AdClient {
public:
    enum class Outcome { Complete, Cancel, Fail };
    enum class AdKind { Interstitial, RewardedVideo, MoreApps };

    // Location passed with every rewarded-video request.
    static constexpr const char* kLocation = "Home Screen";
    // The full-width portrait banner.
    static constexpr float kBannerWidth = 320.0f;
    static constexpr float kBannerHeight = 50.0f;

    static AdClient* getInstance();
    static void destroyInstance();

    Outcome getOutcome() const { return _outcome; }
    void setOutcome(Outcome outcome) { _outcome = outcome; }
    float getVideoSeconds() const { return _videoSeconds; }
    void setVideoSeconds(float seconds) { _videoSeconds = seconds; }

    // At launch, before the view: the rewarded-video client starts with its
    // application id and signature (kept, never logged).
    void startRewardedVideo(const std::string& appId, const std::string& appSignature);
    bool isRewardedVideoStarted() const { return !_videoAppId.empty(); }
    const std::string& getRewardedVideoAppId() const { return _videoAppId; }
    const std::string& getRewardedVideoAppSignature() const { return _videoAppSignature; }
    // Asks the rewarded-video client for a video at kLocation.
    void cacheRewardedVideo();

    // At launch: the banner centred at the top of a screen this wide, then
    // the first interstitial.
    void initBannerAdView(float screenWidth);
    bool hasBanner() const { return _bannerLoaded; }
    float getBannerX() const { return _bannerX; }

    // True when a loaded interstitial was presented; a new one is loaded
    // after its dismissal.
    bool showIntersAd();
    // Whether a rewarded video is ready, asking for one first.
    bool hasAwardVideo();
    // Starts a ready rewarded video; false when none is ready or one plays.
    bool showVideoAd();
    bool isVideoPlaying() const { return _videoPlaying; }

    // The client's log line for a failed load with its error code.
    static std::string loadFailureLine(AdKind kind, int code);

private:
    AdClient();
    ~AdClient();

    void createAndLoadInterstitial();
    void endVideo(Outcome outcome);

    Outcome _outcome = Outcome::Complete;
    float _videoSeconds = 2.0f;
    std::string _videoAppId;
    std::string _videoAppSignature;
    bool _bannerLoaded = false;
    float _bannerX = 0.0f;
    bool _interstitialReady = false;
    bool _videoCached = false;
    bool _videoPlaying = false;
    tessel::Scheduler* _videoScheduler = nullptr;  // retained while a video plays
};
