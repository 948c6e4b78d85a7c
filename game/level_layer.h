// The level list: one page of nine cells per open area, a row of area tabs
// under the pages and a button back to the start screen. An area opens the
// next when all its levels are passed and enough of them are perfect.
#pragma once

#include <map>

#include "tessel/math/vec2.h"
#include "tessel/scene/layer.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"

class LevelItem;

namespace tessel {
class EventListenerTouchOneByOne;
class Sprite;
namespace ui {
class Button;
class Layout;
}  // namespace ui
}  // namespace tessel

// The percentage the tab row scrolls to so that the current tab stays in
// view, or false when the row stays where it is. A row of five tabs or
// fewer fits and never scrolls.
bool tabScrollPercent(int currentPage, int tabCount, double& percent);

class LevelLayer : public tessel::Layer {
public:
    // Room kept between the next-area tip and the window's sides.
    static constexpr float kTipMargin = 8.0f;
    static constexpr float kPageScrollThreshold = 100.0f;
    static constexpr float kTabScrollSeconds = 0.2f;
    static constexpr float kResultDelaySeconds = 0.3f;
    static constexpr float kResultFlightSeconds = 1.0f;
    static constexpr float kResultEndScale = 0.2f;
    static constexpr int kResultZOrder = 100;
    static constexpr float kTallPhoneScale = 1.35f;

    static LevelLayer* create();
    ~LevelLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // The big image of the last result, flown onto the selected cell for a
    // new best or slid off to the right; then opens the next area if earned.
    // Leaving the scene ends the flight at once: the image goes and the cell
    // shows its stored result.
    void showResult();
    // Adds the page of the next area when the last open one earns it.
    void checkOutPage();
    // The tip that the last open area needs more perfect results.
    void checkOutTips();
    // The selected cell shows a new best at once; then checkOutPage.
    void markLevelResult();
    // Starts the level after the current one, or ends on the list.
    void gotoNextLevel();
    LevelItem* findLevelItem(int pageIndex, int order) const;
    // Starts the selected cell's level when its page is the current one.
    void enterLevel();

    void onPageViewEvent(tessel::Ref* sender, tessel::ui::PageView::EventType type);
    void onListViewEvent(tessel::Ref* sender, tessel::ui::ListView::EventType type);
    void onPageTouchEnded(tessel::Touch* touch, tessel::Event* event);

    tessel::Node* getRootNode() const { return _root; }
    tessel::ui::PageView* getPageView() const { return _pageView; }
    tessel::ui::ListView* getListView() const { return _listView; }
    tessel::ui::Button* getMainButton() const { return _mainButton; }
    // The listener that tells swipes on the pages; null while the list is
    // out of the scene.
    tessel::EventListenerTouchOneByOne* getSwipeListener() const { return _swipeListener; }
    tessel::Layer* getOverlay() const { return _overlay; }
    LevelItem* getSelectedItem() const { return _selectedItem; }
    void setSelectedItem(LevelItem* item) { _selectedItem = item; }
    int getCurrentPage() const { return _currentPage; }
    tessel::ui::Layout* getHighlightedTab() const { return _highlightedTab; }
    bool isResultAnimationRunning() const { return _resultAnimationRunning; }
    int getTipState() const { return _tipState; }

protected:
    LevelLayer() = default;

private:
    // A page of the area's cells; `shifted` places them as the list built at
    // start-up does (15 points right), otherwise 5 points lower.
    tessel::ui::Layout* createPage(int area, bool shifted, int& perfects, bool& fullyPassed);
    tessel::ui::Layout* appendTab(int area, const char* background, const char* label);
    void onItemTapped(LevelItem* item);
    void addSwipeListener();
    void removeSwipeListener();
    void onMainClicked();
    // Ends a result image's flight now: removes the image and lets the cell
    // it flies to show the stored result. Nothing when no image flies.
    void finishResultFlight();
    // Perfect results of the area's nine levels; -1 when one is not passed.
    static int perfectsOfArea(int area);

    tessel::Node* _root = nullptr;
    tessel::ui::PageView* _pageView = nullptr;
    tessel::ui::ListView* _listView = nullptr;
    tessel::ui::Layout* _tabTemplate = nullptr;
    tessel::ui::Button* _mainButton = nullptr;
    LevelItem* _selectedItem = nullptr;          // not retained
    tessel::ui::Layout* _highlightedTab = nullptr;  // not retained
    int _currentPage = 0;
    bool _resultAnimationRunning = false;
    tessel::Sprite* _resultImage = nullptr;  // a child while it flies
    LevelItem* _resultTarget = nullptr;      // the cell it flies to; null when it slides off
    tessel::Layer* _overlay = nullptr;
    int _tipState = -1;
    tessel::Node* _swipeTarget = nullptr;  // a child of the page view
    tessel::EventListenerTouchOneByOne* _swipeListener = nullptr;  // held by the dispatcher
    // Where each touch on the pages began, by touch id, until it ends.
    std::map<int, tessel::Vec2> _touchStarts;
};
