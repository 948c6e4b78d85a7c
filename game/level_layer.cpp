/*
 * Builds the level list from a scene file: a page view holding only the open areas, a tab row with
 * one tab per area, and cells that start levels by dispatching game events. init opens areas in
 * order until one falls short, and checkOutPage opens one more after a play. After a play,
 * showResult or markLevelResult reads the last result and previous best from GameState and updates
 * the played cell. A swipe listener exists only while the layer is in the scene and drives the
 * next-area tip through the small state kept in _tipState.
 */
#include "level_layer.h"

#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "level_item.h"
#include "node_lookup.h"
#include "screen_loader.h"
#include "sound_manager.h"
#include "user_data_util.h"

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/content/action_property_move.h"
#include "tessel/content/action_property_scale.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

#include <string>

namespace {

// perfectsOfArea always checks all nine orders, while createPage stops at the first missing level.
constexpr int kLevelsPerArea = 9;
// Background images come from the sprite-frame cache.
constexpr auto kSpriteFrame = tessel::ui::TextureResType::PLIST;

// The number of perfect results an area needs before the next one opens; without game parameters
// it is 0, so a fully passed area is enough.
int classOpen() {
    const ParamVo* param = DataUtil::getInstance()->getParam();
    return param ? param->getClassOpen() : 0;
}

// A missing label is skipped; a shown label gets the number as its text, and a hidden one keeps
// its old text.
void showLabel(tessel::Node* tab, const char* name, bool visible, int number = 0) {
    tessel::Node* label = childAs<tessel::Node>(tab, name);
    if (!label) return;
    label->setVisible(visible);
    if (visible) setNodeText(label, std::to_string(number));
}

// Any result other than 1 or 2, including an out-of-range stored value, shows the failure image.
const char* resultImage(int result) {
    switch (result) {
        case 2:
            return "big_perfect.png";
        case 1:
            return "big_pass.png";
        default:
            return "big_fail.png";
    }
}

}  // namespace

bool tabScrollPercent(int currentPage, int tabCount, double& percent) {
    // The row holds five tabs in view; with five or fewer there is nothing
    // to scroll, and the formula's divisor would be zero or negative.
    if (tabCount <= 5) return false;
    // With 8 tabs, page 5 gives 2 * 100 / 300 * 100, about 66.7 percent. Page 2 gives a negative
    // value and page 7 about 133, and both return false, so the row stays where it is.
    percent = static_cast<double>(currentPage - 3) * 100.0 / static_cast<double>(tabCount * 100 - 500) * 100.0;
    return percent >= 0.0 && percent <= 100.0;
}

LevelLayer* LevelLayer::create() {
    auto* layer = new LevelLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LevelLayer::~LevelLayer() {
    if (_tabTemplate) _tabTemplate->release();
}

bool LevelLayer::init() {
    if (!tessel::Layer::init()) return false;
    const tessel::Size& win = tessel::Director::getInstance()->getWinSize();
    _root = ScreenLoader::load("LevelLayer.csb");
    addChild(_root);

    tessel::ui::Layout* pagePanel = childAs<tessel::ui::Layout>(_root, "page");
    tessel::ui::Layout* listPanel = childAs<tessel::ui::Layout>(_root, "list");
    _pageView = childAs<tessel::ui::PageView>(pagePanel, "pageView");
    _listView = childAs<tessel::ui::ListView>(listPanel, "listView");
    _tabTemplate = childAs<tessel::ui::Layout>(_root, "listPage");
    // The template is only a source for tab clones; this retain is released in the destructor.
    if (_tabTemplate) _tabTemplate->retain();
    _mainButton = childAs<tessel::ui::Button>(_root, "btn_main");
    if (_mainButton) _mainButton->addClickEventListener([this](tessel::Ref*) { onMainClicked(); });

    if (_pageView) {
        _pageView->setCustomScrollThreshold(kPageScrollThreshold);
        _pageView->setSwallowTouches(true);
        _pageView->setTouchPropagation(false);
    }

    DataUtil* data = DataUtil::getInstance();
    int area = 1;
    // Area 1 gets a page whenever it exists. Each later area gets one only if the area before it
    // has every level passed and at least classOpen perfect results: with classOpen 3, an area of
    // nine passes with two perfects ends the loop after its own page.
    while (data->hasArea(area)) {
        int perfects = 0;
        bool fullyPassed = true;
        tessel::ui::Layout* page = createPage(area, true, perfects, fullyPassed);
        if (_pageView) _pageView->addPage(page);
        appendTab(area, "page_3.png", "page3");
        ++area;
        if (!fullyPassed || perfects < classOpen()) break;
    }
    // Areas past the last open one get a tab with the locked background and no page; checkOutPage
    // later turns one of these into an open tab.
    for (; data->hasArea(area); ++area) appendTab(area, "page_1.png", "page");

    if (_pageView) {
        _pageView->addEventListener(
            [this](tessel::Ref* sender, tessel::ui::PageView::EventType type) { onPageViewEvent(sender, type); });
        // The list starts on the last open area. _currentPage is still set to 0 below and only
        // follows the page view after its first turning event.
        _pageView->scrollToPage(static_cast<int64_t>(_pageView->getPages().size()) - 1);
    }
    if (_listView)
        _listView->addEventListener(
            [this](tessel::Ref* sender, tessel::ui::ListView::EventType type) { onListViewEvent(sender, type); });
    _currentPage = 0;

    if (_pageView) {
        // The page view's own listener swallows the touches it claims and,
        // registered first, would run first; a node inside the page view
        // ranks above it, so swipes reach the swipe listener too.
        _swipeTarget = tessel::Node::create();
        _pageView->addChild(_swipeTarget);
    }

    if (pagePanel) pagePanel->setPositionY(win.height * 0.5f);
    // The tab row is placed from the page panel's y and heights: with the page panel at y 400 and
    // 300 high, and a row 80 high, the row's y is 400 - 150 - 80 + 10 = 180.
    if (pagePanel && listPanel)
        listPanel->setPositionY(pagePanel->getPositionY() - pagePanel->getContentSize().height * 0.5f -
                                listPanel->getContentSize().height + 10);

    _overlay = tessel::Layer::create();
    addChild(_overlay);

    // The home button keeps its distance from the window's top, which the
    // scene file gives for its own height: a taller window (a phone) would
    // otherwise leave it over the top row of cards.
    if (_mainButton && !isTallPhoneScreen())
        _mainButton->setPositionY(_mainButton->getPositionY() + win.height - _root->getContentSize().height);

    // On tall phones the home button instead sits left of the tab row, 30 points clear of it and
    // 32 above its y, and the whole layer moves 5 points right and scales by kTallPhoneScale.
    if (isTallPhoneScreen()) {
        if (_mainButton && listPanel) {
            _mainButton->setPositionX(listPanel->getPositionX() - listPanel->getContentSize().width * 0.5f -
                                      _mainButton->getContentSize().width * 0.5f - 30);
            _mainButton->setPositionY(listPanel->getPositionY() + 32);
        }
        setPosition(getPosition() + tessel::Vec2(5, 0));
        setScale(kTallPhoneScale);
    }
    return true;
}

tessel::ui::Layout* LevelLayer::createPage(int area, bool shifted, int& perfects, bool& fullyPassed) {
    auto* page = tessel::ui::Layout::create();
    page->setTouchPropagation(false);
    const tessel::Size size = _pageView ? _pageView->getContentSize() : tessel::Size();
    page->setSize(size);
    perfects = 0;
    fullyPassed = true;
    DataUtil* data = DataUtil::getInstance();
    for (int order = 1; order <= kLevelsPerArea; ++order) {
        LevelVo* level = data->getLevel(area, order);
        if (!level) break;
        const int j = order - 1;
        LevelItem* item = LevelItem::create();
        item->setLevel(level);
        // Order 1 is at the top left and order 9 at the bottom right. On a 600 by 450 page built
        // shifted, order 5 (j 4) is column 1 and row 1, so it sits at 215, 150.
        const float x = (j % 3) * size.width / 3 + (shifted ? 15.0f : 0.0f);
        const float y = ((8 - j) / 3) * size.height / 3 - (shifted ? 0.0f : 5.0f);
        item->setPosition(x, y);
        item->setTouchCallback([this](LevelItem* tapped) { onItemTapped(tapped); });
        page->addChild(item);
        // A result of 2 counts as perfect and anything under 1 as not passed, the same rule that
        // perfectsOfArea applies.
        const int result = UserDataUtil::getLevelResult(area, order);
        if (result >= 2) ++perfects;
        if (result < 1) fullyPassed = false;
    }
    return page;
}

tessel::ui::Layout* LevelLayer::appendTab(int area, const char* background, const char* label) {
    if (!_tabTemplate || !_listView) return nullptr;
    auto* tab = dynamic_cast<tessel::ui::Layout*>(_tabTemplate->clone());
    if (!tab) return nullptr;
    // One label shows; the template may show all three.
    for (const char* name : {"page", "page2", "page3"}) showLabel(tab, name, false);
    showLabel(tab, label, true, area);
    // The tag holds the area number, which onPageViewEvent shows again when the tab loses its
    // highlight.
    tab->setTag(area);
    _listView->appendItem(tab);
    tab->setBackGroundImage(background, kSpriteFrame);
    return tab;
}

void LevelLayer::onMainClicked() {
    SoundManager* sound = SoundManager::getInstance();
    sound->playClickEffect();
    dispatchGameEvent(GameEvent::HOME);
    sound->playHomeMusic();
    sound->stopBackgroundMusic();
}

void LevelLayer::onItemTapped(LevelItem* item) {
    if (_resultAnimationRunning) return;
    _selectedItem = item;
    enterLevel();
}

void LevelLayer::enterLevel() {
    if (!_selectedItem || !_selectedItem->getLevel() || !_pageView) return;
    LevelVo* level = _selectedItem->getLevel();
    // A cell is ignored unless its area's page is the current page, where area 1 is page 0.
    if (level->getArea() - 1 != _pageView->getCurrentPageIndex()) return;
    GameState::getInstance()->setCurrentLevel(level);
    dispatchGameEvent(GameEvent::START);
}

void LevelLayer::addSwipeListener() {
    // Without a page view there is nothing to attach the listener to, and a second call while a
    // listener exists does nothing.
    if (!_swipeTarget || _swipeListener) return;
    auto* listener = tessel::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](tessel::Touch* touch, tessel::Event*) {
        _touchStarts[touch->getId()] = touch->getLocation();
        // Claiming every touch is what lets the ended call arrive; touches are not swallowed, so
        // the page view still scrolls.
        return true;
    };
    listener->onTouchEnded = [this](tessel::Touch* touch, tessel::Event* event) {
        onPageTouchEnded(touch, event);
        _touchStarts.erase(touch->getId());
    };
    listener->onTouchCancelled = [this](tessel::Touch* touch, tessel::Event*) { _touchStarts.erase(touch->getId()); };
    tessel::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  _swipeTarget);
    _swipeListener = listener;
}

void LevelLayer::removeSwipeListener() {
    // Touches that end while the list is out of the scene never reach its
    // listener, which would keep them as claimed after they are freed: the
    // listener goes with the list and a new one comes with its return.
    if (_swipeListener) tessel::Director::getInstance()->getEventDispatcher()->removeEventListener(_swipeListener);
    _swipeListener = nullptr;
    _touchStarts.clear();
}

void LevelLayer::onEnter() {
    // The state is reset before the base onEnter, so after each return the first leftward swipe
    // only arms the tip.
    _tipState = -1;
    tessel::Layer::onEnter();
    addSwipeListener();
}

void LevelLayer::onExit() {
    removeSwipeListener();
    tessel::Layer::onExit();
    // However the list goes (home, another screen, a scene change), its
    // actions are dropped with it, the flight's landing too: it lands now.
    finishResultFlight();
    _resultAnimationRunning = false;
    if (_overlay) _overlay->removeAllChildren();
}

void LevelLayer::onPageViewEvent(tessel::Ref*, tessel::ui::PageView::EventType type) {
    if (!_pageView || !_listView) return;
    const int tabs = static_cast<int>(_listView->getItems().size());
    if (type != tessel::ui::PageView::EventType::TURNING) return;
    const int current = static_cast<int>(_pageView->getCurrentPageIndex());
    _currentPage = current;

    // The tab left behind goes back to the open style and shows its area from its tag; the current
    // tab gets the highlight style and the page number current + 1.
    if (_highlightedTab) {
        showLabel(_highlightedTab, "page", false);
        showLabel(_highlightedTab, "page2", false);
        showLabel(_highlightedTab, "page3", true, _highlightedTab->getTag());
        _highlightedTab->setBackGroundImage("page_3.png", kSpriteFrame);
    }
    // Tabs and pages are both in area order, so the tab at the page index belongs to the current
    // area.
    _highlightedTab = dynamic_cast<tessel::ui::Layout*>(_listView->getItem(current));
    if (_highlightedTab) {
        showLabel(_highlightedTab, "page", false);
        showLabel(_highlightedTab, "page3", false);
        showLabel(_highlightedTab, "page2", true, current + 1);
        _highlightedTab->setBackGroundImage("page_2.png", kSpriteFrame);
    }

    double percent = 0;
    if (tabScrollPercent(current, tabs, percent))
        _listView->scrollToPercentHorizontal(static_cast<float>(percent), kTabScrollSeconds, false);
}

void LevelLayer::onListViewEvent(tessel::Ref*, tessel::ui::ListView::EventType type) {
    if (type != tessel::ui::ListView::EventType::ON_SELECTED_ITEM_END || !_pageView || !_listView) return;
    const int64_t index = _listView->getSelectedIndex();
    // Tabs beyond the last page belong to locked areas and are ignored; a tab in range scrolls the
    // pages to its area.
    if (index >= 0 && index <= static_cast<int64_t>(_pageView->getPages().size()) - 1) _pageView->scrollToPage(index);
}

void LevelLayer::onPageTouchEnded(tessel::Touch* touch, tessel::Event*) {
    auto start = _touchStarts.find(touch->getId());
    // A touch that ends left of where it began is a swipe toward the next page; a touch with no
    // recorded start does nothing.
    if (start != _touchStarts.end() && touch->getLocation().x < start->second.x) checkOutTips();
}

void LevelLayer::showResult() {
    // One image at a time: one still on its way lands first.
    finishResultFlight();
    _resultAnimationRunning = true;
    const tessel::Size& win = tessel::Director::getInstance()->getWinSize();
    GameState* state = GameState::getInstance();
    const int result = state->getLastResult();
    const int best = state->getPreviousBest();

    tessel::Sprite* image = tessel::Sprite::create();
    image->setFrameByName(resultImage(result));
    tessel::FiniteTimeAction* flight = nullptr;
    // The image flies to the cell only for a perfect or a new pass. A result of 1 with a previous
    // best of 0 flies there, while a previous best of 1 makes the image slide off.
    if (_selectedItem && (result == 2 || (result == 1 && result > best))) {
        // The selection may change meanwhile; the image still lands on the
        // cell it flies to.
        _resultTarget = _selectedItem;
        LevelItem* item = _selectedItem;
        flight = tessel::Sequence::create(
            tessel::Spawn::create(tessel::MoveTo::create(kResultFlightSeconds, item->getStatusWorldPosition()),
                                  tessel::ScaleTo::create(kResultFlightSeconds, kResultEndScale)),
            tessel::CallFuncN::create([this, item, result](tessel::Node* node) {
                // The members are cleared so that finishResultFlight finds no flight after this
                // one has landed.
                _resultImage = nullptr;
                _resultTarget = nullptr;
                node->removeFromParent();
                item->setResult(result);
                _resultAnimationRunning = false;
            }));
    } else {
        _resultTarget = nullptr;
        flight = tessel::Sequence::create(tessel::MoveTo::create(kResultFlightSeconds, tessel::Vec2(win.width, win.height * 0.5f)),
                                          tessel::CallFuncN::create([this](tessel::Node* node) {
                                              _resultImage = nullptr;
                                              node->removeFromParent();
                                              _resultAnimationRunning = false;
                                          }));
    }
    // The delay comes before either flight, so the image first rests at the window's centre.
    image->runAction(tessel::Sequence::create(tessel::DelayTime::create(kResultDelaySeconds), flight));
    image->setPosition(win.width * 0.5f, win.height * 0.5f);
    addChild(image, kResultZOrder);
    _resultImage = image;
    checkOutPage();
}

void LevelLayer::finishResultFlight() {
    if (!_resultImage) return;
    tessel::Sprite* image = _resultImage;
    LevelItem* target = _resultTarget;
    // The members are cleared before the image is removed, so a later call finds no record of this
    // flight.
    _resultImage = nullptr;
    _resultTarget = nullptr;
    // Removing the image stops its flight and the landing call with it.
    image->removeFromParent();
    // What the board stored is what the cell shows, as when the list is built.
    if (target && target->getLevel())
        target->setResult(UserDataUtil::getLevelResult(target->getLevel()->getArea(), target->getLevel()->getOrder()));
    _resultAnimationRunning = false;
}

int LevelLayer::perfectsOfArea(int area) {
    int perfects = 0;
    for (int order = 1; order <= kLevelsPerArea; ++order) {
        const int result = UserDataUtil::getLevelResult(area, order);
        // The first level that is not passed ends the count, so -1 means the area is not fully
        // passed, whatever its perfects.
        if (result < 1) return -1;
        if (result >= 2) ++perfects;
    }
    return perfects;
}

void LevelLayer::checkOutPage() {
    if (!_pageView) return;
    const int pages = static_cast<int>(_pageView->getPages().size());
    // The page count equals the number of open areas, so area pages + 1 is the next one: with 2
    // pages, area 2's results decide whether area 3 opens.
    if (!DataUtil::getInstance()->hasArea(pages + 1)) return;
    const int perfects = perfectsOfArea(pages);
    if (perfects < 0 || perfects < classOpen()) return;
    int newPerfects = 0;
    bool fullyPassed = true;
    _pageView->addPage(createPage(pages + 1, false, newPerfects, fullyPassed));
    if (_listView)
        if (auto* tab = dynamic_cast<tessel::ui::Layout*>(_listView->getItem(pages)))
            tab->setBackGroundImage("page_3.png", kSpriteFrame);
}

void LevelLayer::checkOutTips() {
    // State -1 means not yet armed: the first leftward swipe only moves it to 0. State 1 means a
    // tip is showing.
    if (_tipState < 0) {
        _tipState = 0;
        return;
    }
    if (_tipState == 1 || !_pageView) return;
    const int64_t current = _pageView->getCurrentPageIndex();
    // A tip shows only on the last open page, when that area is fully passed but has fewer than
    // classOpen perfect results.
    if (current + 1 != static_cast<int64_t>(_pageView->getPages().size())) return;
    const int perfects = perfectsOfArea(static_cast<int>(current) + 1);
    if (perfects < 0 || perfects >= classOpen()) return;

    const char* language = GameSettings::getInstance()->getLanguage();
    tessel::Sprite* tip =
        tessel::Sprite::createFromFrameName(std::string(language ? language : "en") + "/nextPage_factor.png");
    if (!tip) return;
    _tipState = 1;
    const tessel::Size& win = tessel::Director::getInstance()->getWinSize();
    const tessel::Vec2 centre(win.width * 0.5f, win.height * 0.5f);
    tip->setPosition(centre);
    // The list may be scaled up (tall phones): the tip keeps inside the window.
    const float shownWidth = tip->getContentSize().width * getScale();
    // A 500-wide tip on a layer scaled 1.35 shows 675 points; in a 640-wide window the limit is
    // 624, so the tip scales by 624 / 675, about 0.92.
    if (shownWidth > win.width - 2 * kTipMargin) tip->setScale((win.width - 2 * kTipMargin) / shownWidth);
    _overlay->addChild(tip);
    // The tip rises 100 points, waits a second, then fades toward alpha 32 while rising another
    // 100. Its removal returns the state to 0, so the tip can show again.
    tip->runAction(tessel::Sequence::create(
        tessel::MoveTo::create(0.5f, centre + tessel::Vec2(0, 100)), tessel::DelayTime::create(1.0f),
        tessel::Spawn::create(tessel::FadeTo::create(0.5f, 32), tessel::MoveTo::create(0.5f, centre + tessel::Vec2(0, 200))),
        tessel::CallFuncN::create([this](tessel::Node* node) {
            node->removeFromParent();
            _tipState = 0;
        })));
}

void LevelLayer::markLevelResult() {
    if (!_selectedItem) return;
    GameState* state = GameState::getInstance();
    const int result = state->getLastResult();
    if (result == 2 || (result == 1 && result > state->getPreviousBest())) _selectedItem->setResult(result);
    checkOutPage();
}

void LevelLayer::gotoNextLevel() {
    LevelVo* level = GameState::getInstance()->getCurrentLevel();
    if (!level) return;
    // The next order on the same page comes first, at page area - 1. For area 2, order 9, page 1
    // is searched for order 10, then page 2 for order 1, the next area's first level.
    LevelItem* item = findLevelItem(level->getArea() - 1, level->getOrder() + 1);
    if (!item) item = findLevelItem(level->getArea(), 1);
    // No following cell exists when the next area has no page, so the game-over event goes out
    // instead.
    if (!item) {
        dispatchGameEvent(GameEvent::OVER);
        return;
    }
    if (_pageView) _pageView->scrollToPage(item->getLevel()->getArea() - 1);
    _selectedItem = item;
    GameState::getInstance()->setCurrentLevel(item->getLevel());
    dispatchGameEvent(GameEvent::START);
}

LevelItem* LevelLayer::findLevelItem(int pageIndex, int order) const {
    if (!_pageView || pageIndex < 0) return nullptr;
    tessel::ui::Widget* page = _pageView->getPage(pageIndex);
    if (!page) return nullptr;
    for (tessel::Node* child : page->getChildren()) {
        auto* item = dynamic_cast<LevelItem*>(child);
        if (item && item->getLevel() && item->getLevel()->getArea() == pageIndex + 1 &&
            item->getLevel()->getOrder() == order)
            return item;
    }
    return nullptr;
}
