// The only way the game's screens reach the outside services (advertising,
// sharing, store links), and the two ways those services report back. The
// screens rely only on the boolean answers and on the callbacks being called
// once per closed video and per finished hint-dialog share.
#pragma once

#include <string>

// Advertising.
bool showInterstitialAd();
bool hasRewardedVideoAd();
bool showRewardedVideoAd();
// Reported by the rewarded-video client; completion grants nothing.
void onRewardedVideoCompleted();
// Reported when a video is closed, early or not: one coin.
void onRewardedVideoClosed();

// Sharing.
void showShareWithImage(int shareKind, const std::string& imagePath);
void showShareWithResult(int levelNumber, int shareType, int result, const std::string& imagePath);
void showShareTip();
// Reported by a finished share from the hint dialog: one coin.
void onShareCompleted();
// The number a result-dialog share names: areas hold nine levels each.
int shareLevelNumber(int area, int order);

// Store links.
void openRatePage();
void openMoreGamesPage();
