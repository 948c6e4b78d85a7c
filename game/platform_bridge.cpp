/*
 * Thin forwards from the game's bridge functions to the ad, share and store-link clients, plus the
 * reward rules: a closed video and a finished hint share each add a coin, and a completed video
 * adds nothing.
 */
#include "platform_bridge.h"

#include "ad_client.h"
#include "game_state.h"
#include "share_client.h"
#include "store_links.h"

bool showInterstitialAd() { return AdClient::getInstance()->showIntersAd(); }
bool hasRewardedVideoAd() { return AdClient::getInstance()->hasAwardVideo(); }
bool showRewardedVideoAd() { return AdClient::getInstance()->showVideoAd(); }
void onRewardedVideoCompleted() {}
void onRewardedVideoClosed() { GameState::getInstance()->addCoin(); }

void showShareWithImage(int shareKind, const std::string& imagePath) {
    ShareClient::getInstance()->showShare(shareKind, imagePath);
}
void showShareWithResult(int levelNumber, int shareType, int result, const std::string& imagePath) {
    ShareClient::getInstance()->showShareCustom(levelNumber, shareType, result, imagePath);
}
void showShareTip() { ShareClient::getInstance()->shareTip(); }
void onShareCompleted() { GameState::getInstance()->addCoin(); }
// Area 2, order 3 gives (2 - 1) * 9 + 3 = 12.
int shareLevelNumber(int area, int order) { return (area - 1) * 9 + order; }

void openRatePage() { StoreLinks::evaluate(); }
void openMoreGamesPage() { StoreLinks::moregame(); }
