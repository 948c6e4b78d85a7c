// The flood game under random play: the real application, launched as the
// program launches it on a headless view of one device profile, driven by
// random taps, holds, drags, swipes and multi-finger touches drawn from a
// seed, some of them several in one frame (double taps, a tap while another
// finger lifts, a tap in the frame a touch changed the screen), and fingers
// held while other fingers change the screen, then lifted, cancelled or left
// down for a while. After every frame it checks that something on screen
// takes touches, that no widget of any screen is drawn pressed while no
// finger is down, and that the board, once its dialogs are closed, accepts a
// move within a bounded number of frames (it makes one through a touch to
// see; also at the end of a session when the board is idle). At the end the
// stored player data must read back valid, and quitting the game, with the
// fingers of a gesture under way still down, must leave nothing in the
// autorelease pool and no font atlas alive. It reports the resident size of
// the process as it goes, so a long run shows whether memory stays flat.
//
// Faults that show only on a screen's first appearance in a process need
// many first appearances: the run is cut into sessions of random length, up
// to --session-frames each, every one in a new process of this program
// (half of them with the player data wiped first). --session-frames 0 plays
// the whole run in this process, as the long memory runs want.
//
//   flood_random_play [--seed N] [--frames N] [--profile pad|phone|tall-phone]
//                     [--session-frames N] [--report-every N]
//
// Exit status 0 when every check held, 1 at the first failed check (with the
// seed, the frame and what failed, and the command that plays the failing
// session again), 2 for a bad command line.
#include "app_delegate.h"
#include "data_util.h"
#include "game_state.h"
#include "level_item.h"
#include "level_layer.h"
#include "board_dialogs.h"
#include "main_layer.h"
#include "main_scene.h"
#include "result_layer.h"
#include "sound_manager.h"
#include "tiled_layer.h"
#include "user_data_util.h"

#include "support/gl_fixture.h"
#include "support/manual_clock.h"
#include "tessel/audio/simple_audio_engine_platform.h"
#include "tessel/content/font_atlas_cache.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/widget.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// Frames the board may take, after its dialogs close (or a move, or the
// board appearing), before it must take a move: the longest hint display
// (six markers 0.8 s apart) and the longest wave fit well inside.
constexpr int kMoveWithinFrames = 900;
// The longest session by default, and the shortest share of it a session
// gets: short enough that a run of a few thousand frames starts the game
// afresh several times.
constexpr long kDefaultSessionFrames = 1500;
constexpr long kSessionFramesDivisor = 3;
// Fingers left down at once, at most: the view follows fifteen.
constexpr size_t kMostFingersLeftDown = 3;
// A colour button held through a reopening of its level: home in the second
// frame, the level's card half a second later, the finger up after a second.
constexpr int kReopenFrames = 60;
constexpr int kReopenHomeFrame = 2;
constexpr int kReopenCardFrame = 32;

struct ProfileSize {
    const char* name;
    int width;
    int height;
};
constexpr ProfileSize kProfiles[] = {{"pad", 768, 1024}, {"phone", 640, 960}, {"tall-phone", 750, 1334}};

const ProfileSize* findProfile(const char* name) {
    for (const ProfileSize& p : kProfiles)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// Links are recorded, not opened: random play would start a browser.
class RandomPlayApp : public AppDelegate {
public:
    bool openURL(const std::string&) override {
        ++linksOpened;
        return true;
    }
    int linksOpened = 0;
};

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Points on screen where something waits for a touch: enabled widgets that
// take touches, the board's cells and the level list's pictures.
void collectTargets(tessel::Node* node, const tessel::Size& screen, std::vector<tessel::Vec2>& out) {
    if (!node || !node->isVisible() || !node->isRunning()) return;
    auto* widget = dynamic_cast<tessel::ui::Widget*>(node);
    const bool touchable = (widget && widget->isTouchEnabled() && widget->isEnabled()) ||
                           dynamic_cast<CellSprite*>(node) != nullptr;
    if (touchable) {
        const tessel::Size& size = node->getContentSize();
        const tessel::Vec2 centre = node->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f));
        // Buttons count more than one of the many cells, so colours get
        // picked and levels move on.
        if (centre.x >= 0 && centre.y >= 0 && centre.x <= screen.width && centre.y <= screen.height)
            out.insert(out.end(), widget ? 4 : 1, centre);
    }
    for (tessel::Node* child : node->getChildren()) collectTargets(child, screen, out);
}

// The first widget under `node` drawn pressed, on screen or not.
const tessel::ui::Widget* pressedWidget(const tessel::Node* node) {
    if (!node) return nullptr;
    auto* widget = dynamic_cast<const tessel::ui::Widget*>(node);
    if (widget && widget->isHighlighted()) return widget;
    for (const tessel::Node* child : node->getChildren())
        if (const tessel::ui::Widget* pressed = pressedWidget(child)) return pressed;
    return nullptr;
}

class RandomPlay {
public:
    RandomPlay(unsigned seed, const ProfileSize& profile) : _random(seed), _seed(seed), _profile(profile) {}

    bool launch();
    // One frame: the gesture's next touches, the frame, the checks.
    bool step(int frame);
    // At the end of a session: an idle board must still take a move.
    bool checkIdleBoard(int frame);
    bool checkPlayerData();
    // Quits the game; false when the end leaves something behind.
    bool finish();
    int linksOpened() const { return _app.linksOpened; }
    // What the run went through.
    struct Tally {
        long boardFrames = 0;
        long moves = 0;
        long results = 0;
        long levelsLoaded = 0;
        long probes = 0;
        long turnedOffUnderFinger = 0;  // colour buttons, by a reopening
    };
    const Tally& tally() const { return _tally; }

private:
    struct Finger {
        intptr_t id;
        tessel::Vec2 at;
        tessel::Vec2 to;
    };

    tessel::Vec2 randomPoint();
    void nextGesture();
    void playGesture();
    // A touch down and up in the same frame.
    void tapNow(const tessel::Vec2& at);
    void touch(int phase, const std::vector<Finger>& fingers);
    bool fail(int frame, const std::string& what);
    bool probeMove(int frame);
    // Fingers left down by a hold-through, lifted or cancelled when due.
    void liftRestingFingers(bool all);
    // Starts a hold of a colour button through a reopening of its level;
    // false when the board is not free to show one.
    bool holdColourButton();
    void reopenStep();
    bool checkNothingPressed(int frame);

    std::mt19937 _random;
    unsigned _seed;
    ProfileSize _profile;
    RandomPlayApp _app;
    tessel::test::ManualClock _clock;
    tessel::GLViewImpl* _view = nullptr;
    MainScene* _scene = nullptr;
    tessel::Size _screen;
    std::vector<tessel::Vec2> _targets;

    // The gesture in progress.
    // DoubleTap: two taps in one frame. TapAndLift: one finger held, then in
    // one frame a tap of another finger and the first one lifting.
    // HoldThrough: one finger held while other fingers tap until the screen
    // or a dialog changes; then it is lifted, cancelled or left down.
    // HoldColourThroughReopen: one finger held on a colour button of the
    // board while other fingers go home and open the same level again,
    // which selects the level's first colour and so turns the touch of that
    // colour's button off, under the finger when it holds that one.
    enum class Kind {
        Idle,
        Tap,
        DoubleTap,
        Hold,
        Drag,
        Swipe,
        Fingers,
        TapAndLift,
        HoldThrough,
        HoldColourThroughReopen
    };
    Kind _kind = Kind::Idle;
    int _frames = 0;  // frames left in it
    int _length = 0;
    bool _cancel = false;
    std::vector<Finger> _fingers;
    intptr_t _nextId = 1;
    // Where the hold-through began: the screen and whether a dialog was up.
    const tessel::Node* _heldOn = nullptr;
    // The colour button held through a reopening, and its board's level.
    const tessel::ui::Button* _heldButton = nullptr;
    const LevelVo* _reopenLevel = nullptr;
    bool _heldOverDialog = false;
    struct RestingFinger {
        Finger finger;
        int frames;  // until it leaves
        bool cancel;
    };
    std::vector<RestingFinger> _resting;

    // The board's wait for a move.
    int _boardFreeFrames = 0;
    int _lastSteps = -1;
    const LevelVo* _lastLevel = nullptr;
    bool _resultShown = false;
    Tally _tally;
};

bool RandomPlay::launch() {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    const std::string root = source ? std::string(source) + "/" : std::string(FLOOD_SOURCE_DIR "/");
    _app.initGLContextAttrs();
    _view = tessel::GLViewImpl::createHeadless("flood random play", _profile.width, _profile.height);
    if (!_view) {
        std::fprintf(stderr, "random play: no OpenGL ES 2.0 view\n");
        return false;
    }
    // The leak checker tells the driver's own leftovers by its libraries.
    tessel::test::pinGLDriverLibraries();
    tessel::Director* director = tessel::Director::getInstance();
    director->setClock(_clock.reader());
    director->setGLView(_view);
    if (auto* files = dynamic_cast<tessel::FileUtilsLinux*>(tessel::FileUtils::getInstance()))
        files->setResourceRoot(root);
    MainScene::setClock([this] {
        tessel::ClockTime now{};
        _clock.reader()(now);
        return static_cast<int64_t>(now.seconds);
    });
    if (!_app.applicationDidFinishLaunching()) return false;
    for (int i = 0; i < 90; ++i) step(-1);
    for (tessel::Node* child : director->getRunningScene()->getChildren())
        if (auto* main = dynamic_cast<MainScene*>(child)) _scene = main;
    if (!_scene) {
        std::fprintf(stderr, "random play: the main scene did not start\n");
        return false;
    }
    _screen = director->getWinSize();
    return true;
}

tessel::Vec2 RandomPlay::randomPoint() {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    if (!_targets.empty() && unit(_random) < 0.65f) {
        std::uniform_int_distribution<size_t> pick(0, _targets.size() - 1);
        return _targets[pick(_random)];
    }
    return tessel::Vec2(unit(_random) * _screen.width, unit(_random) * _screen.height);
}

void RandomPlay::nextGesture() {
    std::uniform_int_distribution<int> percent(0, 99);
    const int roll = percent(_random);
    _fingers.clear();
    _cancel = false;
    auto frames = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); };
    const tessel::Vec2 at = randomPoint();
    if (roll < 34) {
        _kind = Kind::Tap;
        _length = frames(1, 3);
        _fingers.push_back({_nextId++, at, at});
    } else if (roll < 40) {
        _kind = Kind::DoubleTap;
        _length = 0;
        tapNow(at);
        tapNow(at + tessel::Vec2(static_cast<float>(frames(-3, 3)), static_cast<float>(frames(-3, 3))));
    } else if (roll < 45) {
        _kind = Kind::TapAndLift;
        _length = frames(2, 30);
        _fingers.push_back({_nextId++, at, at});
    } else if (roll < 50) {
        _kind = Kind::Hold;
        _length = frames(10, 120);
        _fingers.push_back({_nextId++, at, at});
    } else if (roll < 62) {
        _kind = Kind::Drag;
        _length = frames(5, 40);
        _fingers.push_back({_nextId++, at, randomPoint()});
    } else if (roll < 75) {
        _kind = Kind::Swipe;
        _length = frames(3, 10);
        const float dx = static_cast<float>(frames(150, 500)) * (percent(_random) < 50 ? -1.0f : 1.0f);
        _fingers.push_back({_nextId++, at, at + tessel::Vec2(dx, static_cast<float>(frames(-40, 40)))});
    } else if (roll < 80) {
        _kind = Kind::HoldThrough;
        _length = frames(10, 90);
        _fingers.push_back({_nextId++, at, at});
        _heldOn = _scene ? _scene->getCurrentScreen() : nullptr;
        _heldOverDialog = _scene && _scene->getBoard()->isDialogShown();
    } else if (roll < 86 && holdColourButton()) {
        _kind = Kind::HoldColourThroughReopen;
        _length = kReopenFrames;
    } else if (roll < 88) {
        _kind = Kind::Fingers;
        _length = frames(2, 40);
        const int count = frames(2, 4);
        for (int i = 0; i < count; ++i) {
            const tessel::Vec2 from = i == 0 ? at : randomPoint();
            _fingers.push_back({_nextId++, from, from + tessel::Vec2(static_cast<float>(frames(-60, 60)),
                                                                      static_cast<float>(frames(-60, 60)))});
        }
        _cancel = percent(_random) < 15;
    } else {
        _kind = Kind::Idle;
        _length = frames(1, 120);
    }
    _frames = _length;
    if (_kind != Kind::Idle) touch(0, _fingers);
}

void RandomPlay::tapNow(const tessel::Vec2& at) {
    const std::vector<Finger> finger = {{_nextId++, at, at}};
    touch(0, finger);
    touch(2, finger);
}

void RandomPlay::touch(int phase, const std::vector<Finger>& fingers) {
    if (fingers.empty()) return;
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (const Finger& f : fingers) {
        ids.push_back(f.id);
        xs.push_back(f.at.x * _view->getScaleX());
        ys.push_back((_screen.height - f.at.y) * _view->getScaleY());
    }
    const int n = static_cast<int>(ids.size());
    switch (phase) {
    case 0: _view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data()); break;
    case 1: _view->handleTouchesMove(n, ids.data(), xs.data(), ys.data()); break;
    case 2: _view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data()); break;
    default: _view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data()); break;
    }
}

void RandomPlay::liftRestingFingers(bool all) {
    for (auto it = _resting.begin(); it != _resting.end();) {
        if (all || --it->frames <= 0) {
            touch(it->cancel ? 3 : 2, {it->finger});
            it = _resting.erase(it);
        } else {
            ++it;
        }
    }
}

void RandomPlay::playGesture() {
    liftRestingFingers(false);
    if (_frames <= 0) {
        nextGesture();
        return;
    }
    --_frames;
    if (_kind == Kind::Idle) return;
    if (_kind == Kind::Drag || _kind == Kind::Swipe || _kind == Kind::Fingers) {
        const float t = 1.0f / static_cast<float>(_frames + 1);
        for (Finger& f : _fingers) f.at = f.at + (f.to - f.at) * t;
        touch(1, _fingers);
    }
    if (_kind == Kind::HoldColourThroughReopen) reopenStep();
    if (_kind == Kind::HoldThrough) {
        const bool changed = _scene && (_scene->getCurrentScreen() != _heldOn ||
                                        _scene->getBoard()->isDialogShown() != _heldOverDialog);
        if (changed) {
            _frames = 0;
        } else if (std::uniform_int_distribution<int>(0, 3)(_random) == 0) {
            tapNow(randomPoint());
        }
    }
    if (_frames > 0) return;
    if (_kind == Kind::Fingers) {
        // The fingers leave one by one, in a shuffled order.
        std::shuffle(_fingers.begin(), _fingers.end(), _random);
        for (const Finger& f : _fingers) touch(_cancel ? 3 : 2, {f});
    } else if (_kind == Kind::HoldThrough) {
        // Lifted, cancelled (the system took it), or left down a while.
        const int how = std::uniform_int_distribution<int>(0, 3)(_random);
        if (how == 3 && _resting.size() < kMostFingersLeftDown) {
            const bool cancel = std::uniform_int_distribution<int>(0, 1)(_random) == 1;
            _resting.push_back({_fingers.front(), std::uniform_int_distribution<int>(20, 400)(_random), cancel});
        } else {
            touch(how == 2 ? 3 : 2, _fingers);
        }
    } else if (_kind == Kind::HoldColourThroughReopen) {
        if (!_heldButton->isTouchEnabled()) ++_tally.turnedOffUnderFinger;
        touch(std::uniform_int_distribution<int>(0, 1)(_random) == 1 ? 3 : 2, _fingers);
    } else if (_kind == Kind::TapAndLift) {
        // Another finger's tap and the held finger's lift, in either order.
        const bool tapFirst = std::uniform_int_distribution<int>(0, 1)(_random) == 1;
        const tessel::Vec2 other = randomPoint();
        if (tapFirst) tapNow(other);
        touch(2, _fingers);
        if (!tapFirst) tapNow(other);
    } else {
        touch(2, _fingers);
    }
    _fingers.clear();
}

bool RandomPlay::holdColourButton() {
    TiledLayer* board = _scene ? _scene->getBoard() : nullptr;
    if (!board || _scene->getCurrentScreen() != board || board->isDialogShown()) return false;
    std::vector<tessel::ui::Button*> shown;
    for (int colour = 1; colour <= 6; ++colour) {
        tessel::ui::Button* button = board->getColorButton(colour);
        if (button && button->isVisible() && button->isTouchEnabled()) shown.push_back(button);
    }
    if (shown.empty()) return false;
    tessel::ui::Button* held = shown[std::uniform_int_distribution<size_t>(0, shown.size() - 1)(_random)];
    // Mostly the level's first colour, whose button the reopening turns
    // off, when it is not the selected one.
    const LevelVo* level = GameState::getInstance()->getCurrentLevel();
    tessel::TMXTiledMap* map = level ? level->getTiledMap() : nullptr;
    const std::string order = map ? map->getProperty("color_order").asString() : std::string();
    const int first = order.empty() ? 0 : order[0] - '0';
    tessel::ui::Button* firstButton = first >= 1 && first <= 6 ? board->getColorButton(first) : nullptr;
    if (firstButton && std::find(shown.begin(), shown.end(), firstButton) != shown.end() &&
        std::uniform_int_distribution<int>(0, 3)(_random) != 0)
        held = firstButton;
    const tessel::Size& size = held->getContentSize();
    const tessel::Vec2 at = held->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f));
    _fingers.push_back({_nextId++, at, at});
    _heldButton = held;
    _reopenLevel = GameState::getInstance()->getCurrentLevel();
    return true;
}

// Home soon after the hold began, the level's card once the list is up.
void RandomPlay::reopenStep() {
    const int played = _length - _frames;
    TiledLayer* board = _scene->getBoard();
    LevelLayer* list = _scene->getLevelList();
    if (played == kReopenHomeFrame && _scene->getCurrentScreen() == board && !board->isDialogShown()) {
        tessel::Node* buttons = board->getButtonPanel() ? board->getButtonPanel()->getChildByName("lucency") : nullptr;
        if (tessel::Node* home = buttons ? buttons->getChildByName("btn_main") : nullptr) {
            const tessel::Size& size = home->getContentSize();
            tapNow(home->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f)));
        }
    } else if (played == kReopenCardFrame && _scene->getCurrentScreen() == list && _reopenLevel) {
        LevelItem* item = list->findLevelItem(_reopenLevel->getArea() - 1, _reopenLevel->getOrder());
        if (item && list->getPageView()->getCurrentPageIndex() == _reopenLevel->getArea() - 1) {
            const tessel::Size& size = item->getPictureArea()->getContentSize();
            tapNow(item->getPictureArea()->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f)));
        }
    }
}

bool RandomPlay::fail(int frame, const std::string& what) {
    std::fprintf(stderr, "random play: seed %u, %s, frame %d: %s\n", _seed, _profile.name, frame, what.c_str());
    return false;
}

// A touch on a cell that is not of the selected colour must make a step.
bool RandomPlay::probeMove(int frame) {
    TiledLayer* board = _scene->getBoard();
    if (board->getHintsPending() > 0 || board->getRunningCellActions() > 0)
        return fail(frame, "the board has refused moves for " + std::to_string(kMoveWithinFrames) +
                               " frames since its dialogs closed (hints pending " +
                               std::to_string(board->getHintsPending()) + ", cells running " +
                               std::to_string(board->getRunningCellActions()) + ")");
    CellSprite* cell = nullptr;
    for (int i = 0; i < board->getCellsInUse() && !cell; ++i)
        if (board->getCellPool().at(i)->getColorIndex() != board->getSelectedColor()) cell = board->getCellPool().at(i);
    if (!cell) return true;  // one colour: the result is on its way
    const tessel::Size& size = cell->getContentSize();
    const tessel::Vec2 centre = cell->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f));
    const int steps = board->getSteps();
    const std::vector<Finger> probe = {{1000000 + frame, centre, centre}};
    touch(0, probe);
    touch(2, probe);
    if (board->getSteps() != steps + 1)
        return fail(frame, "a touch on a cell of another colour made no move on a board without dialogs");
    return true;
}

// With no finger down nothing may be drawn pressed, on any screen: a widget
// that claimed a touch hears its end, also while its screen is away, and
// one whose touch is turned off while pressed (so its listener left the
// dispatcher) is back to normal; every widget counts, touchable or not.
bool RandomPlay::checkNothingPressed(int frame) {
    if (!_fingers.empty() || !_resting.empty() || !_scene) return true;
    TiledLayer* board = _scene->getBoard();
    for (const tessel::Node* screen :
         {static_cast<const tessel::Node*>(_scene->getStartScreen()), static_cast<const tessel::Node*>(_scene->getLevelList()),
          static_cast<const tessel::Node*>(board), static_cast<const tessel::Node*>(board->getResultDialog()),
          static_cast<const tessel::Node*>(board->getResetDialog()), static_cast<const tessel::Node*>(board->getHintDialog())}) {
        if (const tessel::ui::Widget* pressed = pressedWidget(screen))
            return fail(frame, "\"" + pressed->getName() + "\" is drawn pressed with no finger down");
    }
    return true;
}

bool RandomPlay::step(int frame) {
    if (frame >= 0) {
        // A player's next tap may come in the very frame in which the last
        // one changed the screen, before the new screen was ever drawn.
        const tessel::Node* before = _scene ? _scene->getCurrentScreen() : nullptr;
        const bool dialogBefore = _scene && _scene->getBoard()->isDialogShown();
        playGesture();
        const bool changed = _scene && (_scene->getCurrentScreen() != before ||
                                        _scene->getBoard()->isDialogShown() != dialogBefore);
        if (changed && std::uniform_int_distribution<int>(0, 1)(_random) == 1) tapNow(randomPoint());
    }
    _clock.advance(kFrameSeconds);
    _view->makeCurrent();
    tessel::Director::getInstance()->mainLoop();
    if (frame < 0) return true;

    tessel::Scene* running = tessel::Director::getInstance()->getRunningScene();
    tessel::Node* current = _scene->getCurrentScreen();
    _targets.clear();
    collectTargets(running, _screen, _targets);
    // A player answers a dialog rather than the board around it: the aimed
    // touches go to the dialog's buttons then (the unaimed ones anywhere).
    TiledLayer* shownBoard = current == _scene->getBoard() ? _scene->getBoard() : nullptr;
    std::vector<tessel::Vec2> dialogTargets;
    if (shownBoard)
        for (tessel::Node* dialog : {static_cast<tessel::Node*>(shownBoard->getResultDialog()),
                                     static_cast<tessel::Node*>(shownBoard->getResetDialog()),
                                     static_cast<tessel::Node*>(shownBoard->getHintDialog())})
            if (dialog && dialog->getParent()) collectTargets(dialog, _screen, dialogTargets);
    if (!dialogTargets.empty()) _targets.swap(dialogTargets);
    if (!current || current->getParent() != _scene) return fail(frame, "no screen is shown");
    if (_targets.empty()) return fail(frame, "nothing on screen takes touches");
    if (!checkNothingPressed(frame)) return false;

    TiledLayer* board = _scene->getBoard();
    const bool boardFree = current == board && !board->isDialogShown();
    const LevelVo* level = GameState::getInstance()->getCurrentLevel();
    if (!boardFree || board->getSteps() != _lastSteps || level != _lastLevel) _boardFreeFrames = 0;
    else ++_boardFreeFrames;
    if (current == board) ++_tally.boardFrames;
    if (board->getSteps() > _lastSteps && level == _lastLevel) _tally.moves += board->getSteps() - _lastSteps;
    if (level != _lastLevel) ++_tally.levelsLoaded;
    const bool resultShown = board->getResultDialog() && board->getResultDialog()->getParent();
    if (resultShown && !_resultShown) ++_tally.results;
    _resultShown = resultShown;
    if (_boardFreeFrames >= kMoveWithinFrames) {
        ++_tally.probes;
        _boardFreeFrames = 0;
        if (!probeMove(frame)) return false;
    }
    _lastSteps = board->getSteps();
    _lastLevel = level;
    return true;
}

bool RandomPlay::checkIdleBoard(int frame) {
    TiledLayer* board = _scene->getBoard();
    if (_scene->getCurrentScreen() != board || board->isDialogShown() || board->getHintsPending() > 0 ||
        board->getRunningCellActions() > 0)
        return true;
    ++_tally.probes;
    return probeMove(frame);
}

bool RandomPlay::checkPlayerData() {
    // Read back from the file, as the next start would.
    tessel::UserDefault::destroyInstance();
    if (UserDataUtil::getCoin() < 0) return fail(-1, "the stored coin count is negative");
    DataUtil* data = DataUtil::getInstance();
    for (int area = 1; data->hasArea(area); ++area)
        for (int order = 1; order <= 9; ++order) {
            const int result = UserDataUtil::getLevelResult(area, order);
            if (result < 0 || result > 2)
                return fail(-1, "level " + std::to_string(area) + "-" + std::to_string(order) + " has the result " +
                                    std::to_string(result));
        }
    return true;
}

bool RandomPlay::finish() {
    liftRestingFingers(true);
    MainScene::setClock(nullptr);
    // A gesture under way keeps its fingers down: the game is quit so.
    tessel::Director::getInstance()->end();
    _view->makeCurrent();
    tessel::Director::getInstance()->mainLoop();
    // The end frees what the screens held; the application's teardown, when
    // it comes, finds nothing left to release.
    const size_t pooled = tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->size();
    if (pooled > 0) return fail(-1, std::to_string(pooled) + " objects are left in the autorelease pool by the end");
    const size_t atlases = tessel::FontAtlasCache::getCachedAtlasCount();
    if (atlases > 0) return fail(-1, std::to_string(atlases) + " font atlases outlive the end");
    return true;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: flood_random_play [--seed N] [--frames N] [--profile pad|phone|tall-phone] "
                 "[--session-frames N] [--report-every N] [--data-dir DIR]\n",
                 why);
    return 2;
}

struct Options {
    unsigned seed = 1;
    long frames = 3000;
    long reportEvery = 10000;
    long sessionFrames = kDefaultSessionFrames;
    std::string profile = "pad";
    // Player data and screenshots go here, kept; a folder of the run's own
    // (removed at the end) when empty.
    std::string dataDir;
};

// Plays the launched game for the whole run; the exit status.
int playLaunched(RandomPlay& play, const Options& options) {
    int status = 0;
    const double start = residentMegabytes();
    std::printf("random play: seed %u, %s, %ld frames; resident at the start %.1f MB\n", options.seed,
                options.profile.c_str(), options.frames, start);
    std::fflush(stdout);
    for (long f = 0; f < options.frames; ++f) {
        if (!play.step(static_cast<int>(f))) {
            status = 1;
            break;
        }
        if ((f + 1) % options.reportEvery == 0 && f + 1 < options.frames) {
            std::printf("  frame %ld: resident %.1f MB\n", f + 1, residentMegabytes());
            std::fflush(stdout);
        }
    }
    if (status == 0 && !play.checkIdleBoard(static_cast<int>(options.frames - 1))) status = 1;
    const double end = residentMegabytes();
    if (status == 0 && !play.checkPlayerData()) status = 1;
    const auto& t = play.tally();
    std::printf("random play: %ld frames on the board, %ld levels loaded, %ld moves, %ld results, %ld probe "
                "moves, %d links asked for, %ld colour buttons turned off under a finger\n",
                t.boardFrames, t.levelsLoaded, t.moves, t.results, t.probes, play.linksOpened(),
                t.turnedOffUnderFinger);
    std::printf("random play: %s; resident at the end %.1f MB (%+.1f MB)\n",
                status == 0 ? "every check held" : "FAILED", end, end - start);
    std::fflush(stdout);
    return status;
}

// Plays the whole run in this process; the exit status.
int playOneSession(const Options& options) {
    int status = 1;
    {
        RandomPlay play(options.seed, *findProfile(options.profile.c_str()));
        if (play.launch()) {
            status = playLaunched(play, options);
            if (!play.finish()) status = 1;
        }
    }
    SoundManager::destroyInstance();
    tessel::SimpleAudioEngine::end();
    return status;
}

// Runs this program once more for one session; its exit status.
int runSession(const Options& session) {
    const std::vector<std::string> args = {"flood_random_play", "--seed", std::to_string(session.seed), "--frames",
                                           std::to_string(session.frames), "--profile", session.profile,
                                           "--session-frames", "0", "--report-every",
                                           std::to_string(session.reportEvery), "--data-dir", session.dataDir};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "random play: cannot start a session: %s\n", std::strerror(error));
        return 1;
    }
    int wait = 0;
    while (waitpid(child, &wait, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : 1;
}

// Cuts the run into sessions of random length, each in a new process, half
// of them (and the first) on wiped player data.
int playInSessions(const Options& options) {
    std::mt19937 random(options.seed);
    std::fflush(stdout);
    long played = 0;
    int sessions = 0;
    while (played < options.frames) {
        const long shortest = std::max(1L, options.sessionFrames / kSessionFramesDivisor);
        Options session = options;
        session.frames =
            std::min(options.frames - played, std::uniform_int_distribution<long>(shortest, options.sessionFrames)(random));
        session.seed = static_cast<unsigned>(random());
        const bool wipe = sessions == 0 || std::uniform_int_distribution<int>(0, 1)(random) == 1;
        if (wipe) {
            std::error_code ignored;
            std::filesystem::remove_all(options.dataDir, ignored);
            std::filesystem::create_directories(options.dataDir, ignored);
        }
        ++sessions;
        const int status = runSession(session);
        if (status != 0) {
            std::fprintf(stderr,
                         "random play: session %d of seed %u (%s, frames %ld to %ld of the run, %s) failed; "
                         "it alone: flood_random_play --seed %u --frames %ld --profile %s --session-frames 0\n",
                         sessions, options.seed, options.profile.c_str(), played, played + session.frames - 1,
                         wipe ? "fresh player data" : "the player data of the sessions before it", session.seed,
                         session.frames, options.profile.c_str());
            return status;
        }
        played += session.frames;
    }
    std::printf("random play: seed %u, %s: %ld frames in %d sessions, every check held\n", options.seed,
                options.profile.c_str(), played, sessions);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        const bool isNumber = end && *end == '\0' && number >= 0;
        if (arg == "--seed" && isNumber) options.seed = static_cast<unsigned>(number);
        else if (arg == "--frames" && isNumber && number > 0) options.frames = number;
        else if (arg == "--report-every" && isNumber && number > 0) options.reportEvery = number;
        else if (arg == "--session-frames" && isNumber) options.sessionFrames = number;
        else if (arg == "--data-dir" && *value) options.dataDir = value;
        else if (arg == "--profile" && findProfile(value))
            options.profile = value;
        else return usage(("bad option " + arg + " " + value).c_str());
    }

    // Player data and screenshots go to a folder of this run's own; sound
    // goes nowhere.
    char scratch[] = "/tmp/flood-random-play-XXXXXX";
    const bool ownData = options.dataDir.empty();
    if (ownData) {
        if (!mkdtemp(scratch)) return usage("no scratch folder");
        options.dataDir = scratch;
    }
    ::setenv("XDG_DATA_HOME", options.dataDir.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", options.dataDir.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    ::setenv("LANGUAGE", "en", 0);

    const int status = options.sessionFrames > 0 ? playInSessions(options) : playOneSession(options);
    if (ownData) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return status;
}
