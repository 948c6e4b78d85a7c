/*
 * A lazily created singleton that builds the description of a share sheet, with title, text, image
 * size and targets, keeps it as the last sheet and counts each one. Sheets with a delegate, the
 * hint-dialog kind, get a response on a later scheduler tick. The outcome of that response comes
 * from the FLOOD_SHARE_OUTCOME environment variable, and a successful one reports back through
 * onShareCompleted. Whether titles use the Chinese result words is fixed at construction from the
 * environment's preferred language. The scheduler is fetched from the director on first use and
 * retained until destruction.
 */
#include "share_client.h"

#include "platform_bridge.h"

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
ShareClient* s_client = nullptr;

const char* const kResponseKey = "share_response";
const char* const kTipKey = "share_tip";

const char* const kHintTitle = "我在玩逆向拼图游戏-墨砚生，快来跟我一起玩吧。";
const char* const kShareText = "逆向拼图，让图案恢复成一种颜色";

ShareClient::Outcome outcomeFromEnvironment() {
    const char* text = std::getenv("FLOOD_SHARE_OUTCOME");
    // Only the exact words cancel and fail select those outcomes; an unset variable or any other
    // value means complete.
    if (text && std::strcmp(text, "cancel") == 0) return ShareClient::Outcome::Cancel;
    if (text && std::strcmp(text, "fail") == 0) return ShareClient::Outcome::Fail;
    return ShareClient::Outcome::Complete;
}

bool equalIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    // The length check comes first, so the per-character loop never reads past either string;
    // characters go through unsigned char because tolower of a negative char is undefined.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
}  // namespace

ShareClient* ShareClient::getInstance() {
    if (!s_client) s_client = new ShareClient();
    return s_client;
}

void ShareClient::destroyInstance() {
    delete s_client;
    s_client = nullptr;
}

ShareClient::ShareClient() : _outcome(outcomeFromEnvironment()), _chinese(isChineseLanguage(preferredLanguage())) {}

// Only a scheduler taken by scheduler() needs its callbacks dropped and its retain released.
ShareClient::~ShareClient() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
}

tessel::Scheduler* ShareClient::scheduler() {
    if (!_scheduler) {
        _scheduler = tessel::Director::getInstance()->getScheduler();
        _scheduler->retain();
    }
    return _scheduler;
}

void ShareClient::start(const std::string& appKey, bool logging) {
    _setup.appKey = appKey;
    _setup.logging = logging;
    tessel::log("sharing client started");
}

void ShareClient::connectInstagram(bool scalesImages, const std::string& marginColor) {
    _setup.instagram = true;
    _setup.instagramScalesImages = scalesImages;
    _setup.instagramMarginColor = marginColor;
    tessel::log("sharing client: Instagram connected");
}

void ShareClient::connectWeChat(const std::string& appId, const std::string& appSecret, const std::string& link) {
    _setup.wechatAppId = appId;
    _setup.wechatAppSecret = appSecret;
    _setup.wechatLink = link;
    tessel::log("sharing client: WeChat connected");
}

void ShareClient::connectSinaWeibo(const std::string& redirectURL) {
    _setup.sinaWeiboRedirect = redirectURL;
    tessel::log("sharing client: Sina Weibo connected");
}

bool ShareClient::isChineseLanguage(const std::string& preferredLanguage) {
    return equalIgnoringCase(preferredLanguage, "zh-Hans") || equalIgnoringCase(preferredLanguage, "zh-Hant");
}

std::string ShareClient::preferredLanguage() {
    // The first non-empty variable in this order wins; for example, LANG=zh_CN.UTF-8 gives zh_CN
    // and LANGUAGE=zh-Hans:en gives zh-Hans. isChineseLanguage accepts only zh-Hans or zh-Hant, in
    // any case, so zh_CN counts as not Chinese.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !value[0]) continue;
        std::string first(value);
        first = first.substr(0, first.find(':'));
        first = first.substr(0, first.find('.'));
        if (!first.empty()) return first;
    }
    return std::string();
}

std::string ShareClient::resultTitle(int levelNumber, int shareType, int result, bool chinese) {
    char title[256];
    // Type 1 is the help request and names only the level; any other type names a result word, the
    // pass word for result 1 and the perfect word for every other result.
    if (shareType == 1) {
        std::snprintf(title, sizeof title, "我在墨砚生第%d关遇到了难题，有人能帮忙解决吗？", levelNumber);
    } else {
        const char* word = result == 1 ? (chinese ? "过关" : "good") : (chinese ? "完美" : "perfect");
        // snprintf truncates at the buffer's 256 bytes, and the title's multibyte characters count
        // by their bytes.
        std::snprintf(title, sizeof title, "我在墨砚生第%d关获得了%s成绩，你们也来试试吧！", levelNumber, word);
    }
    return title;
}

void ShareClient::showShare(int /*shareKind*/, const std::string& imagePath) {
    presentSheet(kHintTitle, imagePath, true);
}

void ShareClient::showShareCustom(int levelNumber, int shareType, int result, const std::string& imagePath) {
    presentSheet(resultTitle(levelNumber, shareType, result, _chinese), imagePath, false);
}

void ShareClient::presentSheet(const std::string& title, const std::string& imagePath, bool withDelegate) {
    Sheet sheet;
    sheet.title = title;
    sheet.text = kShareText;
    sheet.imagePath = imagePath;
    // An unreadable image still opens the sheet, without an image.
    std::ifstream in(imagePath, std::ios::binary);
    if (in) {
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        sheet.hasImage = !bytes.empty();
        sheet.imageBytes = bytes.size();
    }
    sheet.targets = {"wxsession", "wxtimeline", "facebook", "sina", "instagram"};
    sheet.hasDelegate = withDelegate;
    _lastSheet = sheet;
    ++_sheetCount;
    // Result sheets end here: they are recorded but get no response, so they never grant a coin.
    if (!withDelegate) return;

    // The response arrives later, as the user's choice would; a new sheet
    // replaces a pending one.
    const int code = _outcome == Outcome::Complete ? kSharedCode : _outcome == Outcome::Cancel ? 510 : 500;
    const std::string service = sheet.targets.front();
    scheduler()->unschedule(kResponseKey, this);
    scheduler()->schedule([this, code, service](float) { onShareResponse(code, service); }, this, 0.0f, 0, 0.0f,
                          false, kResponseKey);
}

void ShareClient::onShareResponse(int code, const std::string& serviceName) {
    if (code != kSharedCode) return;
    tessel::log("share to sns name is %s", serviceName.c_str());
    onShareCompleted();
}

void ShareClient::shareTip() {
    _shownTip = _chinese ? "正在保存图片，请稍后..." : "saving screenshot...";
    tessel::log("%s", _shownTip.c_str());
    scheduler()->unschedule(kTipKey, this);
    // Unscheduling first restarts the timer on a repeated tip, so the text is cleared kTipSeconds
    // after the latest call.
    scheduler()->schedule([this](float) { _shownTip.clear(); }, this, 0.0f, 0, kTipSeconds, false, kTipKey);
}
