// The social-sharing client's local stand-in: it builds the share sheet as a
// device would (titles, texts, targets, the image read from the screenshot
// file) and, instead of showing it, answers with a response a frame later.
// A finished share from the hint dialog reaches onShareCompleted.
//
// The response comes from FLOOD_SHARE_OUTCOME ("complete", the default,
// answers code 200; "cancel" and "fail" answer other codes); tests set it
// directly.
#pragma once

#include <string>
#include <vector>

namespace tessel {
class Scheduler;
}

class ShareClient {
public:
    enum class Outcome { Complete, Cancel, Fail };

    // Response code of a finished share.
    static constexpr int kSharedCode = 200;
    // How long the share tip stays up, in seconds.
    static constexpr float kTipSeconds = 1.5f;

    // What the last sheet carried.
    struct Sheet {
        std::string title;
        std::string text;      // of the WeChat chat and timeline contents
        std::string sheetText; // the sheet's own share text
        std::string imagePath;
        bool hasImage = false;
        size_t imageBytes = 0;
        std::vector<std::string> targets;
        bool hasDelegate = false;  // only hint-dialog shares hear the response
    };

    // What the launch set up (keys kept, never logged).
    struct Setup {
        std::string appKey;
        bool logging = false;
        bool instagram = false;
        bool instagramScalesImages = true;
        std::string instagramMarginColor;  // "#RRGGBB"
        std::string wechatAppId;
        std::string wechatAppSecret;
        std::string wechatLink;
        std::string sinaWeiboRedirect;
    };

    static ShareClient* getInstance();
    static void destroyInstance();

    // The launch's steps, in this order: the client, then its handlers.
    void start(const std::string& appKey, bool logging);
    void connectInstagram(bool scalesImages, const std::string& marginColor);
    void connectWeChat(const std::string& appId, const std::string& appSecret, const std::string& link);
    void connectSinaWeibo(const std::string& redirectURL);
    const Setup& getSetup() const { return _setup; }

    Outcome getOutcome() const { return _outcome; }
    void setOutcome(Outcome outcome) { _outcome = outcome; }
    // Set once from the preferred language; chooses the texts.
    bool isChinese() const { return _chinese; }
    void setChinese(bool chinese) { _chinese = chinese; }

    // Hint-dialog share: the response reaches onShareCompleted.
    void showShare(int shareKind, const std::string& imagePath);
    // Result-dialog share: type 1 asks for help, any other shares the result.
    void showShareCustom(int levelNumber, int shareType, int result, const std::string& imagePath);
    // The "saving screenshot" tip, shown for kTipSeconds.
    void shareTip();

    // The sharing client's answer to a sheet with a delegate.
    void onShareResponse(int code, const std::string& serviceName);

    const Sheet& getLastSheet() const { return _lastSheet; }
    int getSheetCount() const { return _sheetCount; }
    // The tip's text while it is shown, else empty.
    const std::string& getShownTip() const { return _shownTip; }

    // Whether the first preferred language is zh-Hans or zh-Hant (whole text, any case).
    static bool isChineseLanguage(const std::string& preferredLanguage);
    // The user's first preferred language (first entry of LANGUAGE, else the locale).
    static std::string preferredLanguage();
    static std::string resultTitle(int levelNumber, int shareType, int result, bool chinese);

private:
    ShareClient();
    ~ShareClient();

    void presentSheet(const std::string& title, const std::string& imagePath, bool withDelegate);
    tessel::Scheduler* scheduler();

    Outcome _outcome = Outcome::Complete;
    Setup _setup;
    bool _chinese = false;
    Sheet _lastSheet;
    int _sheetCount = 0;
    std::string _shownTip;
    tessel::Scheduler* _scheduler = nullptr;  // retained once used
};
