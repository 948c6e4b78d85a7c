#include "tiled_layer.h"

#include "board_dialogs.h"
#include "coin_badge.h"
#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "node_lookup.h"
#include "result_layer.h"
#include "screen_loader.h"
#include "sound_manager.h"
#include "user_data_util.h"

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/content/tmx_layer.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/log.h"
#include "tessel/core/touch.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pieces of a comma-separated list, empty pieces skipped.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

// The cell's rectangle in world space: the board may be scaled, so the
// cell's own size is not what a touch sees.
tessel::Rect worldRect(const tessel::Node* node) {
    const tessel::Size& size = node->getContentSize();
    const tessel::Vec2 corners[] = {node->convertToWorldSpace(tessel::Vec2(0, 0)),
                                    node->convertToWorldSpace(tessel::Vec2(size.width, 0)),
                                    node->convertToWorldSpace(tessel::Vec2(0, size.height)),
                                    node->convertToWorldSpace(tessel::Vec2(size.width, size.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const tessel::Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return tessel::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

TiledLayer* TiledLayer::create() {
    auto* layer = new TiledLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TiledLayer::~TiledLayer() {
    // Cells outlive the board only in the pool's hands; their actions call
    // back into the board, so they stop first.
    for (CellSprite* cell : _cells) cell->stopAllActions();
    _cells.clear();
    _hintSteps.clear();
    for (tessel::Layer* dialog : {static_cast<tessel::Layer*>(_hintDialog), static_cast<tessel::Layer*>(_resultDialog),
                                  static_cast<tessel::Layer*>(_resetDialog), static_cast<tessel::Layer*>(_guide)})
        if (dialog) dialog->release();
}

bool TiledLayer::init() {
    if (!tessel::Layer::init()) return false;
    initUi();
    createCellPool();
    return true;
}

void TiledLayer::initUi() {
    const tessel::Size& win = tessel::Director::getInstance()->getWinSize();
    // The board hides what lies under it (the level list stays below it for
    // a moment on "next"): it draws the screens' background itself.
    _background = ScreenLoader::load("BgLayer.csb");
    addChild(_background, -1);
    _root = ScreenLoader::load("TiledLayer.csb");
    addChild(_root);

    tessel::Node* bg = _root->getChildByName("bg");
    _mapPanel = childAs<tessel::ui::Layout>(bg, "map");
    _buttonPanel = childAs<tessel::ui::Layout>(bg, "btn");
    if (_mapPanel) _mapPanel->setTouchEnabled(false);
    if (_buttonPanel) _buttonPanel->setTouchEnabled(false);
    if (bg) bg->setPositionY(win.height * 0.5f - 20);

    for (int i = 0; i < 6; ++i) {
        _colorButtons[i] = childAs<tessel::ui::Button>(_buttonPanel, "btn_" + std::to_string(i + 1));
        if (_colorButtons[i])
            _colorButtons[i]->addClickEventListener([this](tessel::Ref* sender) { onColorButtonClicked(sender); });
    }
    setColorButtonsVisible(false);

    _frame = childAs<tessel::Sprite>(_buttonPanel, "frame");
    _minimumLabel = childAs<tessel::Node>(_frame, "passStep");
    _stepLabel = childAs<tessel::Node>(_buttonPanel, "step");
    setNodeText(_minimumLabel, "0");
    setNodeText(_stepLabel, "0");

    tessel::Node* commands = childAs<tessel::Node>(_buttonPanel, "lucency");
    auto* mainButton = childAs<tessel::ui::Button>(commands, "btn_main");
    auto* tipsButton = childAs<tessel::ui::Button>(commands, "btn_tips");
    auto* restartButton = childAs<tessel::ui::Button>(commands, "btn_restart");
    _coinLabel = childAs<tessel::Node>(tipsButton, "btn_tips_num");
    _coinBadge = childAs<tessel::Node>(tipsButton, "coin");
    if (mainButton) mainButton->addClickEventListener([this](tessel::Ref*) { onMainClicked(); });
    if (tipsButton) tipsButton->addClickEventListener([this](tessel::Ref*) { onTipsClicked(); });
    if (restartButton) restartButton->addClickEventListener([this](tessel::Ref*) { onRestartClicked(); });

    _overlay = tessel::Layer::create();
    addChild(_overlay);
    _slotOffset = 1.5f;
    addTouchShield();

    if (isTallPhoneScreen()) layOutTallPhone(win.width, win.height);
    // However the board is scaled, its background lies where the main
    // scene's does, so the board looks the same over it.
    _background->setScale(1.0f / getScale());
    _background->setPosition(convertToNodeSpace(tessel::Vec2(0, 0)));
}

void TiledLayer::layOutTallPhone(float width, float height) {
    if (_mapPanel) {
        _mapPanel->setAnchorPoint(tessel::Vec2(0.5f, 0.5f));
        // 8 points further left than a plain quarter of the width would
        // leave the command column room for the coin badge at the right.
        _mapPanel->setPosition(width * 0.25f + 8 - kTallPhoneColumnShift, height * 0.25f + 50);
    }
    if (_buttonPanel) {
        _buttonPanel->setRotation(-90);
        moveNodeBy(_buttonPanel, 110 - width / 3, 10 - height / 3);
    }
    moveNodeBy(_frame, 0, 50);
    // What carries meaning turns back upright: the colour buttons (the
    // selected one's tick), the goal frame with its word and number, and
    // the step count with its word. The frame, upright and wider than a
    // slot, is drawn smaller so that it keeps clear of its neighbours in the
    // row; the step count is drawn as small, so that its word matches the
    // goal's in size and keeps clear of the frame.
    for (tessel::ui::Button* button : _colorButtons)
        if (button) button->setRotation(90);
    for (tessel::Node* upright : {static_cast<tessel::Node*>(_frame), _stepLabel}) {
        if (!upright) continue;
        upright->setRotation(90);
        upright->setScale(kTallPhoneFrameScale);
    }

    tessel::Node* commands = childAs<tessel::Node>(_buttonPanel, "lucency");
    // The panel is turned, so its y runs from right to left on the screen.
    if (commands && _buttonPanel)
        commands->setPosition(_buttonPanel->getPosition() + tessel::Vec2(-630, 12 + kTallPhoneColumnShift));
    auto* mainButton = childAs<tessel::Node>(commands, "btn_main");
    auto* tipsButton = childAs<tessel::Node>(commands, "btn_tips");
    auto* restartButton = childAs<tessel::Node>(commands, "btn_restart");
    if (mainButton && tipsButton && restartButton) {
        const tessel::Vec2 mainAt = mainButton->getPosition();
        const tessel::Vec2 tipsAt = tipsButton->getPosition();
        const tessel::Vec2 restartAt = restartButton->getPosition();
        mainButton->setPosition(tipsAt);
        tipsButton->setPosition(restartAt);
        restartButton->setPosition(mainAt);
    }
    for (tessel::Node* button : {mainButton, tipsButton, restartButton})
        if (button) button->setRotation(90);

    setScale(1.25f);
    _slotOffset = 0.0f;
}

void TiledLayer::addTouchShield() {
    // The level list may lie under the board for a moment after a next-level
    // step. A child drawn before the board ranks below the board's own cell
    // listener and above anything beneath the board, so it takes every touch
    // that the board and its buttons leave, and no touch falls through.
    tessel::Node* shield = tessel::Node::create();
    shield->setName("touchShield");
    addChild(shield, -1);
    auto* listener = tessel::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](tessel::Touch*, tessel::Event*) { return true; };
    tessel::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, shield);
}

void TiledLayer::createCellPool() {
    _cells.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) _cells.pushBack(CellSprite::create());
}

tessel::ui::Button* TiledLayer::getColorButton(int colorIndex) const {
    if (colorIndex < 1 || colorIndex > 6) return nullptr;
    return _colorButtons[colorIndex - 1];
}

CellSprite* TiledLayer::cellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= _columns || row >= _rows) return nullptr;
    const int index = row * _columns + column;
    return index < _cellsInUse ? _cells.at(index) : nullptr;
}

float TiledLayer::slotY(float slot) const {
    const float h = _colorButtons[0] ? _colorButtons[0]->getContentSize().height : 0.0f;
    const float panel = _buttonPanel ? _buttonPanel->getContentSize().height : 0.0f;
    return (6 - slot - _slotOffset) * (h + 10) + panel * 0.5f;
}

void TiledLayer::setColorButtonsVisible(bool visible) {
    for (tessel::ui::Button* button : _colorButtons)
        if (button) button->setVisible(visible);
}

void TiledLayer::resetState() {
    if (_selectedButton) {
        _selectedButton->setBright(true);
        _selectedButton->setTouchEnabled(true);
        _selectedButton = nullptr;
    }
    _runningCellActions = 0;
    _waveFinishesLevel = false;
    _touchedColor = 0;
    _selectedColor = 0;
    _minimumSteps = 0;
    _steps = 0;
    setNodeText(_minimumLabel, "0");
    setNodeText(_stepLabel, "0");
    // The markers go, and with them the calls that would count the pending
    // ones down: the count goes too, or the board would wait for them forever.
    if (_overlay) _overlay->removeAllChildren();
    _hintsShown = false;
    _hintsPending = 0;
    setColorButtonsVisible(false);
    setNodeFrame(_frame, "frame.png");
}

void TiledLayer::refreshCoinLabel() {
    showCoinBadge(_coinLabel, _coinBadge, UserDataUtil::getCoin());
    if (_hintDialog && _hintDialog->getParent()) _hintDialog->removeFromParent();
}

void TiledLayer::loadLevel() {
    resetState();
    LevelVo* level = GameState::getInstance()->getCurrentLevel();
    if (!level) {
        tessel::log("数据出错%d", 0);
        return;
    }
    refreshCoinLabel();
    tessel::TMXTiledMap* map = level->getTiledMap();
    tessel::TMXLayer* layer = map ? map->getLayer("layer") : nullptr;

    // Colour buttons stack along the panel in the listed order; the first
    // listed colour starts selected.
    const std::string order = map ? map->getProperty("color_order").asString() : std::string();
    int n = 0;
    for (const std::string& piece : splitList(order)) {
        if (piece.size() != 1 || piece[0] < '1' || piece[0] > '6') continue;
        tessel::ui::Button* button = _colorButtons[piece[0] - '1'];
        if (button) {
            button->setVisible(true);
            button->setPositionY(slotY(static_cast<float>(n)));
        }
        ++n;
        if (button && !_selectedButton) onColorButtonClicked(button);
    }
    if (_frame) _frame->setPositionY(slotY(static_cast<float>(n)));
    if (_stepLabel) _stepLabel->setPositionY(slotY(static_cast<float>(n + 1)));

    _hintSteps.clear();
    _minimumSteps = map ? map->getProperty("step_number_min").asInt() : 0;
    setNodeText(_minimumLabel, std::to_string(_minimumSteps));
    for (int i = 1; map && i <= 6; ++i) {
        const int color = map->getProperty("cue" + std::to_string(i) + "_color").asInt();
        if (color < 1) break;
        const std::vector<std::string> place =
            splitList(map->getProperty("cue" + std::to_string(i) + "_row_column").asString());
        StepTipsVo* step = StepTipsVo::create();
        step->setRow(place.size() > 0 ? std::atoi(place[0].c_str()) : 0);
        step->setColumn(place.size() > 1 ? std::atoi(place[1].c_str()) : 0);
        step->setColor(color);
        step->setStep(i);
        _hintSteps.pushBack(step);
    }

    // Cells: the pool's first columns x rows, in row-major order. Cells of
    // an earlier, larger level that this one leaves over are taken off the
    // board, so they take no touch and no part in the flood.
    for (int i = 0; i < _cellsInUse; ++i) {
        _cells.at(i)->stopAllActions();
        _cells.at(i)->removeFromParent();
    }
    _cellsInUse = 0;
    _columns = map ? static_cast<int>(map->getMapSize().width) : 0;
    _rows = map ? static_cast<int>(map->getMapSize().height) : 0;
    if (!layer) {
        if (map) tessel::log("TiledLayer: the level's map has no tile layer \"layer\"");
        _columns = _rows = 0;
    }
    const float tw = map ? map->getTileSize().width : 0.0f;
    const float th = map ? map->getTileSize().height : 0.0f;
    for (int row = 0; row < _rows; ++row) {
        for (int column = 0; column < _columns; ++column) {
            const int gid = static_cast<int>(layer->getTileGIDAt(tessel::Vec2(column, row)));
            if (_cellsInUse >= static_cast<int>(_cells.size())) {
                tessel::log("CellSprite WARNING: CellSprite in nullptr ,格子数量不够");
                continue;
            }
            CellSprite* cell = _cells.at(_cellsInUse);
            cell->setScale(1.0f);
            cell->setOpacity(255);
            cell->setVisible(true);
            cell->removeFromParent();
            cell->setColumnRow(column, row);
            cell->setStartColor(gid);
            cell->setColorIndex(gid, true);
            const tessel::Size& size = cell->getContentSize();
            cell->setPosition(static_cast<float>(static_cast<int>(tw * column + size.width * 0.5f)),
                              static_cast<float>(static_cast<int>(th * (_rows - row) - size.height * 0.5f + 13)));
            if (_mapPanel) _mapPanel->addChild(cell);
            ++_cellsInUse;
        }
    }

    setTouchMode(tessel::Touch::DispatchMode::ONE_BY_ONE);
    setTouchEnabled(true);
    showGuide(level);
}

void TiledLayer::showGuide(LevelVo* level) {
    if (!level || level->getArea() > 1 || level->getOrder() > 3) return;
    if (UserDataUtil::getLevelResult(level->getArea(), level->getOrder()) > 0) return;
    if (!_guide) {
        _guide = GuideLayer::create();
        _guide->retain();
    }
    if (_guide->getParent()) _guide->removeFromParent();
    _overlay->addChild(_guide);
    _guide->showGuide(level->getOrder(), areaAbovePicture());
}

tessel::Rect TiledLayer::areaAbovePicture() const {
    // The band between the highest cell or control and the window's top:
    // a banner there covers nothing the player needs.
    const tessel::Size& win = tessel::Director::getInstance()->getWinSize();
    float top = 0;
    for (int i = 0; i < _cellsInUse; ++i) top = std::max(top, worldRect(_cells.at(i)).getMaxY());
    std::vector<tessel::Node*> controls = {_frame, _stepLabel};
    for (tessel::ui::Button* button : _colorButtons) controls.push_back(button);
    if (tessel::Node* commands = childAs<tessel::Node>(_buttonPanel, "lucency"))
        for (tessel::Node* command : commands->getChildren()) controls.push_back(command);
    for (tessel::Node* control : controls)
        if (control && control->isVisible()) top = std::max(top, worldRect(control).getMaxY());
    top = std::min(top, win.height);
    return tessel::Rect(0, top, win.width, win.height - top);
}

void TiledLayer::removeGuide() {
    if (_guide && _guide->getParent()) {
        _guide->hideGuide();
        _guide->removeFromParent();
    }
}

bool TiledLayer::isDialogShown() const {
    for (const tessel::Node* dialog : {static_cast<const tessel::Node*>(_resultDialog),
                                       static_cast<const tessel::Node*>(_resetDialog),
                                       static_cast<const tessel::Node*>(_hintDialog)})
        if (dialog && dialog->getParent()) return true;
    return false;
}

bool TiledLayer::commandsLocked() const { return isDialogShown() || isWaveFinishingLevel(); }

bool TiledLayer::stepFinishesLevel(CellSprite* touched) const {
    // The region the wave will recolour: the touched cell and the cells
    // joined to it by edges through its colour.
    const int from = touched->getColorIndex();
    std::vector<char> inRegion(static_cast<size_t>(_cellsInUse), 0);
    std::vector<CellSprite*> open{touched};
    int region = 0;
    auto indexOf = [this](const CellSprite* cell) { return cell->getRow() * _columns + cell->getColumn(); };
    inRegion[static_cast<size_t>(indexOf(touched))] = 1;
    while (!open.empty()) {
        CellSprite* cell = open.back();
        open.pop_back();
        ++region;
        const int c = cell->getColumn();
        const int r = cell->getRow();
        for (const auto& place : {std::make_pair(c, r + 1), std::make_pair(c, r - 1), std::make_pair(c + 1, r),
                                  std::make_pair(c - 1, r)}) {
            CellSprite* next = cellAt(place.first, place.second);
            if (!next || next->getColorIndex() != from || inRegion[static_cast<size_t>(indexOf(next))]) continue;
            inRegion[static_cast<size_t>(indexOf(next))] = 1;
            open.push_back(next);
        }
    }
    int selected = 0;
    for (int i = 0; i < _cellsInUse; ++i) selected += _cells.at(i)->getColorIndex() == _selectedColor ? 1 : 0;
    return region + selected == _cellsInUse;
}

void TiledLayer::onColorButtonClicked(tessel::Ref* sender) {
    if (_hintsPending > 0 || commandsLocked()) return;
    SoundManager::getInstance()->playClickEffect();
    if (_runningCellActions > 0) return;
    auto* button = dynamic_cast<tessel::ui::Button*>(sender);
    if (!button) return;
    if (_selectedButton) {
        _selectedButton->setBright(true);
        _selectedButton->setTouchEnabled(true);
    }
    _selectedButton = button;
    button->setBright(false);
    button->setTouchEnabled(false);
    const std::string name = button->getName();
    if (name.size() == 5 && name.compare(0, 4, "btn_") == 0 && name[4] >= '1' && name[4] <= '6')
        _selectedColor = name[4] - '0';
    removeGuide();
}

bool TiledLayer::onTouchBegan(tessel::Touch* touch, tessel::Event*) {
    if (_hintsPending > 0 || _runningCellActions > 0 || isDialogShown()) return false;
    const tessel::Vec2 p = touch->getLocation();
    CellSprite* touched = nullptr;
    for (int i = 0; i < _cellsInUse; ++i) {
        CellSprite* cell = _cells.at(i);
        if (worldRect(cell).containsPoint(p)) {
            touched = cell;
            break;
        }
    }
    if (!touched) return false;
    if (_hintsShown) {
        _overlay->removeAllChildren();
        _hintsShown = false;
    }
    if (touched->getColorIndex() == _selectedColor) return false;
    removeGuide();
    _waveFinishesLevel = stepFinishesLevel(touched);
    _touchedColor = touched->getColorIndex();
    runCellAction(touched);
    ++_steps;
    return true;
}

void TiledLayer::runCellAction(CellSprite* cell) {
    if (!cell) return;
    ++_runningCellActions;
    cell->setColorIndex(_selectedColor, false);
    cell->runAction(tessel::Sequence::create(
        tessel::FadeOut::create(kCellFadeSeconds),
        tessel::CallFuncN::create([](tessel::Node* node) { static_cast<CellSprite*>(node)->refreshColor(); }),
        tessel::FadeIn::create(kCellFadeSeconds), tessel::CallFuncN::create([this](tessel::Node* node) {
            // Neighbours start before this cell counts itself done, so the
            // counter reaches 0 only when the whole wave has ended.
            spreadToNeighbours(static_cast<CellSprite*>(node));
            --_runningCellActions;
            checkComplete();
        })));
    SoundManager::getInstance()->playMissEffect();
}

void TiledLayer::spreadToNeighbours(CellSprite* cell) {
    if (!cell || _touchedColor == 0 || _selectedColor == 0) return;
    const int c = cell->getColumn();
    const int r = cell->getRow();
    const int places[4][2] = {{c, r + 1}, {c, r - 1}, {c + 1, r}, {c - 1, r}};
    std::array<CellSprite*, 4> found{};
    for (size_t i = 0; i < found.size(); ++i) {
        CellSprite* neighbour = cellAt(places[i][0], places[i][1]);
        if (neighbour && neighbour->getColorIndex() == _touchedColor) found[i] = neighbour;
    }
    // All four are found before any starts, each one changing only itself.
    for (CellSprite* neighbour : found)
        if (neighbour) runCellAction(neighbour);
}

void TiledLayer::checkComplete() {
    if (_runningCellActions > 0) return;
    _waveFinishesLevel = false;
    setNodeText(_stepLabel, std::to_string(_steps));
    bool oneColour = _cellsInUse > 0;
    for (int i = 1; i < _cellsInUse && oneColour; ++i)
        oneColour = _cells.at(i)->getColorIndex() == _cells.at(0)->getColorIndex();
    if (!oneColour) {
        if (_steps >= _minimumSteps) {
            // A perfect is out of reach: the frame now gives the count for a pass.
            setNodeText(_minimumLabel, std::to_string(_minimumSteps + 1));
            setNodeFrame(_frame, "passframe.png");
        }
        return;
    }

    const int m = _minimumSteps;
    const int s = _steps;
    const int result = s <= m ? 2 : (s == m + 1 ? 1 : 0);
    GameState* state = GameState::getInstance();
    LevelVo* level = state->getCurrentLevel();
    state->setLastResult(result);
    if (result > 0 && level) {
        state->setPreviousBest(UserDataUtil::getLevelResult(level->getArea(), level->getOrder()));
        UserDataUtil::setLevelResult(level->getArea(), level->getOrder(), result);
    } else {
        state->setPreviousBest(0);
    }
    if (!_resultDialog) {
        _resultDialog = ResultLayer::create();
        _resultDialog->retain();
    }
    if (_resultDialog->getParent()) _resultDialog->removeFromParent();
    addChild(_resultDialog);
    _resultDialog->setResult(m, s, state->getLastResult());
}

void TiledLayer::onMainClicked() {
    if (_hintsPending > 0 || commandsLocked()) return;
    resetAllCells();
    SoundManager::getInstance()->playClickEffect();
    dispatchGameEvent(GameEvent::LEVEL_DONE);
}

void TiledLayer::onTipsClicked() {
    if (commandsLocked()) return;
    SoundManager::getInstance()->playClickEffect();
    if (_steps >= 1) {
        // Hints show only from the start of a level: offer the restart.
        if (!_resetDialog) {
            _resetDialog = ResetLayer::create();
            _resetDialog->retain();
        }
        if (!_resetDialog->getParent()) addChild(_resetDialog);
        return;
    }
    LevelVo* level = GameState::getInstance()->getCurrentLevel();
    if (!level) return;
    const int coins = UserDataUtil::getCoin();
    const bool unlocked = UserDataUtil::isTipsUnlocked(level->getArea(), level->getOrder());
    if (coins <= 0 && !unlocked) {
        if (!_hintDialog) {
            _hintDialog = HintTipsLayer::create();
            _hintDialog->retain();
        }
        if (!_hintDialog->getParent()) addChild(_hintDialog);
        _hintDialog->refreshVideoButton();
        return;
    }
    if (_hintsShown) return;
    _hintsShown = true;
    if (!unlocked) {
        UserDataUtil::setCoin(coins - 1);
        showCoinBadge(_coinLabel, _coinBadge, coins - 1);
    }
    UserDataUtil::setTipsUnlocked(level->getArea(), level->getOrder(), true);
    showTips();
}

void TiledLayer::onRestartClicked() {
    if (_hintsPending > 0 || commandsLocked()) return;
    SoundManager::getInstance()->playClickEffect();
    if (_steps >= 1) resetLevel();
}

void TiledLayer::onEnter() {
    tessel::Layer::onEnter();
    if (_resetDialog && _resetDialog->getParent()) _resetDialog->removeFromParent();
}

void TiledLayer::onExit() {
    tessel::Layer::onExit();
    resetState();
}
