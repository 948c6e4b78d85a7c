/*
 * Builds the start screen from its scene file and wires its four buttons. It also keeps the
 * contact page aside, retained, so the page can be added over the screen and removed again any
 * number of times. Starting dispatches the level-done event, which takes the player to the level
 * list, and swaps the home music for the background music. Rating and more games go out through
 * the platform bridge. On tall phone screens the contact view and several start-screen nodes are
 * shifted after wiring.
 */
#include "main_layer.h"

#include "game_event.h"
#include "game_state.h"
#include "node_lookup.h"
#include "platform_bridge.h"
#include "screen_loader.h"
#include "sound_manager.h"

#include "tessel/ui/button.h"

MainLayer* MainLayer::create() {
    auto* layer = new MainLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MainLayer::~MainLayer() {
    // Balances the retain in init; the contact page may be out of the tree when the layer dies, so
    // nothing else would free it.
    if (_contactNode) _contactNode->release();
}

bool MainLayer::init() {
    if (!tessel::Layer::init()) return false;
    _startNode = ScreenLoader::load("StartLayer.csb");
    addChild(_startNode);
    _contactNode = ScreenLoader::load("ContactLayer.csb");
    // Retained because closing the page removes it from its parent, which would otherwise free it
    // before it is opened again.
    _contactNode->retain();
    tessel::Node* contactView = _contactNode->getChildByName("view");
    _closeButton = childAs<tessel::ui::Button>(contactView, "btn_close");
    if (isTallPhoneScreen()) moveNodeBy(contactView, 0, kTallPhoneContactRaise);

    if (_closeButton)
        _closeButton->addClickEventListener([this](tessel::Ref*) { _contactNode->removeFromParent(); });
    tessel::Node* bg = _startNode->getChildByName("bg");
    if (auto* start = childAs<tessel::ui::Button>(bg, "btn_start"))
        start->addClickEventListener([](tessel::Ref*) {
            SoundManager* sound = SoundManager::getInstance();
            sound->playClickEffect();
            dispatchGameEvent(GameEvent::LEVEL_DONE);
            sound->stopHomeMusic();
            sound->playBackgroundMusic();
        });
    if (auto* rate = childAs<tessel::ui::Button>(bg, "btn_zan"))
        rate->addClickEventListener([](tessel::Ref*) {
            SoundManager::getInstance()->playClickEffect();
            openRatePage();
        });
    if (auto* contact = childAs<tessel::ui::Button>(bg, "btn_contace"))
        contact->addClickEventListener([this](tessel::Ref*) {
            SoundManager::getInstance()->playClickEffect();
            // A second press while the page is open must not add it twice.
            if (!_contactNode->getParent()) addChild(_contactNode);
        });
    if (auto* more = childAs<tessel::ui::Button>(bg, "btn_more"))
        more->addClickEventListener([](tessel::Ref*) {
            SoundManager::getInstance()->playClickEffect();
            openMoreGamesPage();
        });

    if (isTallPhoneScreen()) layOutTallPhone();
    return true;
}

void MainLayer::layOutTallPhone() {
    tessel::Node* bg = _startNode->getChildByName("bg");
    // Offsets are in the parent's coordinates: the title rises 350 and start rises 150, the rate
    // pair moves 100 left and the more pair 100 right; missing nodes are skipped.
    moveNodeBy(childAs<tessel::Node>(bg, "font_2"), 0, 350);
    moveNodeBy(childAs<tessel::Node>(bg, "btn_start"), 0, 150);
    moveNodeBy(_startNode->getChildByName("btn_zan_word"), -100, 0);
    moveNodeBy(_startNode->getChildByName("btn_more_word"), 100, 0);
    moveNodeBy(childAs<tessel::Node>(bg, "btn_zan"), -100, 0);
    moveNodeBy(childAs<tessel::Node>(bg, "btn_more"), 100, 0);
}
