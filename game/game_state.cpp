/*
 * Keeps two lazily created singletons of shared game state in file-scope pointers, plus a coin
 * counter that announces each change, first-start setup of stored user data and a screen-size
 * test. destroyInstance deletes the object and clears the pointer, so the next getInstance builds
 * a fresh object with default fields.
 */
#include "game_state.h"

#include "data_util.h"
#include "game_event.h"
#include "sound_manager.h"
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"

namespace {
GameState* s_state = nullptr;
GameSettings* s_settings = nullptr;
}  // namespace

GameState* GameState::getInstance() {
    if (!s_state) s_state = new GameState();
    return s_state;
}

void GameState::destroyInstance() {
    delete s_state;
    s_state = nullptr;
}

void GameState::addCoin() {
    UserDataUtil::setCoin(UserDataUtil::getCoin() + 1);
    // The stored count is raised before the event goes out, so a listener that reads the coins
    // sees the new total.
    dispatchGameEvent(GameEvent::COIN);
}

GameSettings* GameSettings::getInstance() {
    if (!s_settings) s_settings = new GameSettings();
    return s_settings;
}

void GameSettings::destroyInstance() {
    delete s_settings;
    s_settings = nullptr;
}

void GameSettings::initUserData() {
    if (UserDataUtil::isFirstUsed()) {
        UserDataUtil::setFirstUsed(false);
        // Without parameters the grant is that of a record of zeros.
        const ParamVo* param = DataUtil::getInstance()->getParam();
        UserDataUtil::setCoin(param ? param->getHintInitial() : 0);
    }
    SoundManager::getInstance()->setSoundOn(UserDataUtil::isSoundOn());
}

bool isTallPhoneScreen() {
    const tessel::GLView* view = tessel::Director::getInstance()->getOpenGLView();
    if (!view) return false;
    const tessel::Size& frame = view->getFrameSize();
    const float w = frame.width, h = frame.height;
    if (w == 640 && h == 960) return false;
    // Any frame at most 750 by 1334 counts except exactly 640 by 960, which returns early; so does
    // one at most 1242 wide and at least 2208 tall, as 1242 by 2208 itself.
    return (w <= 750 && h <= 1334) || (w <= 1242 && h >= 2208);
}
