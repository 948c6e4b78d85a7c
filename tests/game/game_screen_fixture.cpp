/*
 * Sets up and drives the game's screens on a real headless OpenGL ES view for tests. setUpProfile
 * builds a view sized for one device profile and wires in the director, the fixture clock, search
 * paths, sprite sheets, language, audio and the screen builder; tearDownDirector undoes all of it,
 * so a test can switch profile partway through. The write helpers put level data, maps and
 * pictures into the scratch resource folder, which is searched before the shipped one. The other
 * helpers run a scene, step frames on the fixture clock, send touches given in design coordinates
 * as view pixels, and read back or save the drawn frame.
 */
#include "game_screen_fixture.h"

#include "data_util.h"
#include "game_state.h"
#include "screen_loader.h"
#include "sound_manager.h"
#include "ad_client.h"
#include "share_client.h"

#include "support/gl_fixture.h"
#include "support/png_writer.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite_frame_cache.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <sstream>

namespace {

// Falls back to the current directory when the variable is unset; the result always ends in a
// slash.
std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

}  // namespace

// Used in screenshot file names. "?" is for a value outside the three enumerators.
const char* profileName(Profile profile) {
    switch (profile) {
    case Profile::Pad: return "pad";
    case Profile::Phone: return "phone";
    case Profile::TallPhone: return "tall";
    }
    return "?";
}

// A second call tears the running director down first, so one test can run several profiles.
void GameScreenTest::setUpProfile(Profile p) {
    if (_active) tearDownDirector();
    profile = p;
    const char* old = std::getenv("XDG_DATA_HOME");
    // The outside value is captured only on the first call. Later calls would otherwise record the
    // scratch path this function sets, and TearDown would restore that instead.
    if (!_active && !_hadDataHome && _oldDataHome.empty()) {
        _oldDataHome = old ? old : "";
        _hadDataHome = old != nullptr;
    }
    ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
    tessel::UserDefault::destroyInstance();

    tessel::GLView::resetTouches();
    tessel::GLViewImpl::resetSurfaceFormats();
    tessel::GLContextAttributes attrs;
    // The attributes must be set before createHeadless, since the context is created with them.
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    tessel::GLView::setGLContextAttrs(attrs);
    // Pad is 768x1024, Phone 640x960 and TallPhone 750x1334.
    const int width = p == Profile::Pad ? 768 : p == Profile::Phone ? 640 : 750;
    const int height = p == Profile::Pad ? 1024 : p == Profile::Phone ? 960 : 1334;
    view = tessel::GLViewImpl::createHeadless("game screen test", width, height);
    ASSERT_NE(view, nullptr) << "no OpenGL ES 2.0 context";
    tessel::test::pinGLDriverLibraries();
    tessel::GLStateCache::reset();
    tessel::Director* director = tessel::Director::getInstance();
    director->setClock(clock.reader());
    director->setGLView(view);
    // Every profile shares the 768x1024 design space, and toView maps back to pixels with the
    // view's scale.
    view->setDesignResolutionSize(768, 1024, tessel::ResolutionPolicy::FIXED_WIDTH);
    // Set only once the director owns the view, so tearDownDirector knows there is something to
    // undo.
    _active = true;

    const std::string res = sourceDir() + "res/";
    // The scratch res/ comes first, so files from writeLevelData and writeMap shadow the shipped
    // ones of the same name.
    tessel::FileUtils::getInstance()->setSearchPaths(
        {dir.path("res/"), res, res + "en/", res + "sound/", res + "Layer/", res + "particle/", res + "tiled/"});
    tessel::FileUtils::getInstance()->setWritablePath(dir.path());
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist("allPng.plist");
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist("viewPng.plist");
    GameSettings::getInstance()->setLanguage("en");
    SoundManager::getInstance()->setAudioEngine(&audio);
    // The builder is installed last, and tearDownDirector clears it first.
    ScreenLoader::setBuilder(&buildScreenTree);
}

// Game singletons are dropped before the director is purged. Process-wide GL and view settings are
// then put back to defaults, and the autorelease pool is drained, so nothing carries into the next
// profile or test.
void GameScreenTest::tearDownDirector() {
    if (!_active) return;
    ScreenLoader::setBuilder(nullptr);
    DataUtil::destroyInstance();
    GameState::destroyInstance();
    GameSettings::destroyInstance();
    SoundManager::destroyInstance();
    AdClient::destroyInstance();
    ShareClient::destroyInstance();
    tessel::Director::getInstance()->purgeDirector();
    view = nullptr;
    tessel::UserDefault::destroyInstance();
    tessel::GLView::resetTouches();
    tessel::GLView::setGLContextAttrs(tessel::GLContextAttributes());
    tessel::GLViewImpl::resetSurfaceFormats();
    tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    tessel::GLStateCache::reset();
    // Puts back AUTO in case a test changed the default texture format.
    tessel::Texture2D::setDefaultPixelFormat(tessel::Texture2D::PixelFormat::AUTO);
    _active = false;
}

void GameScreenTest::TearDown() {
    tearDownDirector();
    if (_hadDataHome) ::setenv("XDG_DATA_HOME", _oldDataHome.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

// Only writes the files; DataUtil has to be created afresh to read them, which is why writeAreas
// destroys it first.
void GameScreenTest::writeLevelData(const std::string& levelJson, const std::string& paramJson) {
    dir.write("res/Data/Level.json", levelJson);
    dir.write("res/Data/Param.json", paramJson);
}

// Column count comes from the first row, so an empty grid gives a 0x0 map. Cells are 50 px, and
// firstgid 1 makes gids 1 to 6 the six tiles of the 300x50 image. Tiles are written row by row,
// matching right-down order.
void GameScreenTest::writeMap(int fileId, const std::vector<std::vector<int>>& grid,
                              const std::vector<std::pair<std::string, std::string>>& properties) {
    // The tile image sits beside the map, as in the game's folder.
    dir.write("res/tiledPng.png", tessel::testing::ScratchDir::read(sourceDir() + "res/tiled/tiledPng.png"));
    const size_t rows = grid.size();
    const size_t cols = rows ? grid[0].size() : 0;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" << cols
        << "\" height=\"" << rows << "\" tilewidth=\"50\" tileheight=\"50\">\n <properties>\n";
    for (const auto& p : properties)
        out << "  <property name=\"" << p.first << "\" value=\"" << p.second << "\"/>\n";
    out << " </properties>\n <tileset firstgid=\"1\" name=\"cells\" tilewidth=\"50\" tileheight=\"50\" "
           "tilecount=\"6\" columns=\"6\">\n  <image source=\"tiledPng.png\" width=\"300\" height=\"50\"/>\n"
           " </tileset>\n <layer name=\"layer\" width=\""
        << cols << "\" height=\"" << rows << "\">\n  <data>\n";
    for (const auto& row : grid)
        for (int gid : row) out << "   <tile gid=\"" << gid << "\"/>\n";
    out << "  </data>\n </layer>\n</map>\n";
    dir.write("res/" + std::to_string(fileId) + ".tmx", out.str());
    // The level list's picture of the map.
    std::vector<uint8_t> pixels(cols * rows * 4, 255);
    tessel::testing::writePng(dir.path("res/map/" + std::to_string(fileId) + ".png"), static_cast<int>(cols),
                              static_cast<int>(rows), 4, pixels);
}

// Every level shares the 2x2 map 1, and ids run in sequence. For example, areas 2 with
// lastAreaLevels 4 gives ids 1 to 9 in area 1 and ids 10 to 13 as area 2, orders 1 to 4.
void GameScreenTest::writeAreas(int areas, int classOpen, int lastAreaLevels) {
    DataUtil::destroyInstance();
    writeMap(1, {{1, 2}, {3, 4}}, {});
    std::string json = "{\"Level\":[";
    int id = 1;
    for (int a = 1; a <= areas; ++a)
        for (int o = 1; o <= (a == areas ? lastAreaLevels : 9); ++o, ++id)
            json += std::string(id > 1 ? "," : "") + "{\"levelId\":" + std::to_string(id) +
                    ",\"area\":" + std::to_string(a) + ",\"order\":" + std::to_string(o) + ",\"fileId\":1}";
    json += "]}";
    writeLevelData(json, "{\"Param\":[{\"id\":1,\"hint_initial\":3,\"hint_cost\":1,\"class_nums\":9,"
                         "\"class_open\":" + std::to_string(classOpen) + "}]}");
}

// A null node gives an empty scene. One frame is stepped so that the scene is running when this
// returns.
tessel::Scene* GameScreenTest::runWith(tessel::Node* node) {
    tessel::Scene* scene = tessel::Scene::create();
    if (node) scene->addChild(node);
    tessel::Director::getInstance()->runWithScene(scene);
    stepFrame();
    return scene;
}

// The clock moves before mainLoop, so that frame sees the new time.
void GameScreenTest::stepFrame(double seconds) {
    clock.advance(seconds);
    view->makeCurrent();
    tessel::Director::getInstance()->mainLoop();
}

// The 1e-9 slack stops rounding from adding a frame. With total 0.1 and frame 1/60, t ends near
// 0.1 after 6 frames and the loop stops there.
void GameScreenTest::advance(double total, double frame) {
    for (double t = 0; t < total - 1e-9; t += frame) stepFrame(frame);
}

namespace {

// Design point to the view's pixels (origin top left).
void toView(tessel::GLViewImpl* view, const tessel::Vec2& world, float& x, float& y) {
    // Flips y, because design space has its origin bottom left and the view top left. On Pad at
    // scale 1, design y 1000 becomes view y 24.
    const float scale = view->getScaleX();
    const tessel::Size design = tessel::Director::getInstance()->getWinSize();
    x = world.x * scale;
    y = (design.height - world.y) * scale;
}

}  // namespace

// Always finger id 1; use finger or tapWith for several fingers at once.
void GameScreenTest::touchDown(const tessel::Vec2& world) {
    intptr_t id = 1;
    float x, y;
    toView(view, world, x, y);
    view->handleTouchesBegin(1, &id, &x, &y);
}

void GameScreenTest::touchMove(const tessel::Vec2& world) {
    intptr_t id = 1;
    float x, y;
    toView(view, world, x, y);
    view->handleTouchesMove(1, &id, &x, &y);
}

void GameScreenTest::touchUp(const tessel::Vec2& world) {
    intptr_t id = 1;
    float x, y;
    toView(view, world, x, y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

// Phase 0 begins, 1 moves, 2 ends, and any other value cancels the touch.
void GameScreenTest::finger(int phase, intptr_t id, const tessel::Vec2& world) {
    float x, y;
    toView(view, world, x, y);
    switch (phase) {
    case 0: view->handleTouchesBegin(1, &id, &x, &y); break;
    case 1: view->handleTouchesMove(1, &id, &x, &y); break;
    case 2: view->handleTouchesEnd(1, &id, &x, &y); break;
    default: view->handleTouchesCancel(1, &id, &x, &y); break;
    }
}

void GameScreenTest::tapWith(intptr_t id, const tessel::Vec2& world) {
    finger(0, id, world);
    finger(2, id, world);
}

// The middle of the node's content box, in world coordinates.
tessel::Vec2 GameScreenTest::centre(tessel::Node* node) {
    const tessel::Size& size = node->getContentSize();
    return node->convertToWorldSpace(tessel::Vec2(size.width * 0.5f, size.height * 0.5f));
}

void GameScreenTest::tap(const tessel::Vec2& world) {
    touchDown(world);
    touchUp(world);
}

// A failed ASSERT returns from tapNode only; the calling test goes on unless it checks for the
// failure.
void GameScreenTest::tapNode(tessel::Node* node) {
    ASSERT_NE(node, nullptr);
    tap(centre(node));
}

// Reads RGBA from the current framebuffer, with rows bottom-up as GL returns them.
std::vector<uint8_t> GameScreenTest::readPixels() {
    const int w = static_cast<int>(view->getFrameSize().width);
    const int h = static_cast<int>(view->getFrameSize().height);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Does nothing unless FLOOD_SCREENSHOT_DIR is set and non-empty.
void GameScreenTest::screenshot(const std::string& name) {
    const char* out = std::getenv("FLOOD_SCREENSHOT_DIR");
    if (!out || !*out) return;
    const int w = static_cast<int>(view->getFrameSize().width);
    const int h = static_cast<int>(view->getFrameSize().height);
    const std::vector<uint8_t> pixels = readPixels();
    std::vector<uint8_t> flipped(pixels.size());
    // Reverses the row order so the PNG's top row is the top of the screen.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + static_cast<long>(y) * w * 4, w * 4,
                    flipped.begin() + static_cast<long>(h - 1 - y) * w * 4);
    tessel::testing::writePng(std::string(out) + "/" + name + "-" + profileName(profile) + ".png", w, h, 4, flipped);
}
