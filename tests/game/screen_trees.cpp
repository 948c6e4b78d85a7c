// The screens' trees built in code, with the node names and kinds the
// screens look up, laid out for the 768 x 1024 design.
#include "game_screen_fixture.h"

#include "tessel/renderer/texture_cache.h"
#include "tessel/core/director.h"
#include "tessel/scene/label_atlas.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/text_atlas.h"

#include <string>

namespace {

using tessel::Vec2;
using tessel::ui::Button;
using tessel::ui::Layout;

// Background images come from the sprite-frame cache.
constexpr auto kSpriteFrame = tessel::ui::TextureResType::PLIST;

// Names and positions the node, attaches it only when a parent is given, and returns the same
// pointer as its own type, so callers can keep using Button, Layout or Sprite calls on it.
template <class T>
T* named(T* node, const std::string& name, tessel::Node* parent, float x, float y) {
    node->setName(name);
    node->setPosition(x, y);
    if (parent) parent->addChild(node);
    return node;
}

Button* button(const std::string& name, tessel::Node* parent, float x, float y, const std::string& frame,
               const std::string& disabled = "") {
    // The normal and pressed images share one frame. The disabled frame is optional, and all three
    // images come from the sprite-frame cache.
    auto* b = Button::create(frame, frame, disabled, Button::TextureResType::PLIST);
    return named(b, name, parent, x, y);
}

Layout* panel(const std::string& name, tessel::Node* parent, float x, float y, float w, float h) {
    auto* l = Layout::create();
    l->setContentSize(tessel::Size(w, h));
    return named(l, name, parent, x, y);
}

Layout* dialog(tessel::Node* root, float w, float h) {
    // Centres the dialog in the 768 x 1024 design: a 560 x 460 dialog lands at (104, 282).
    auto* bg = panel("bg", root, 384 - w / 2, 512 - h / 2, w, h);
    bg->setBackGroundImageScale9Enabled(true);
    bg->setBackGroundImage("dialog.png", kSpriteFrame);
    return bg;
}

tessel::LabelAtlas* number(const std::string& name, tessel::Node* parent, float x, float y, bool small = false) {
    auto* label = tessel::LabelAtlas::create();
    tessel::Texture2D* texture = tessel::Director::getInstance()->getTextureCache()->addImage(
        small ? "number_small.png" : "number_ink.png");
    // Cells are 18 x 28 for small numbers and 28 x 44 otherwise, with '0' as the first character,
    // so the digits index the strip from '0'. The label starts out showing "0".
    label->initWithString("0", texture, small ? 18 : 28, small ? 28 : 44, '0');
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    return named(label, name, parent, x, y);
}

tessel::Sprite* frameSprite(const std::string& name, tessel::Node* parent, float x, float y, const std::string& frame) {
    tessel::Sprite* s = tessel::Sprite::createFromFrameName(frame);
    // A missing frame falls back to an empty sprite, so the named node still exists for the code
    // that looks it up.
    if (!s) s = tessel::Sprite::create();
    return named(s, name, parent, x, y);
}

// Every screen root takes the 768 x 1024 design size.
tessel::Node* root() {
    auto* node = tessel::Node::create();
    node->setContentSize(tessel::Size(768, 1024));
    return node;
}

tessel::Node* board() {
    tessel::Node* r = root();
    tessel::Sprite* bg = named(tessel::Sprite::create(), "bg", r, 384, 512);
    bg->setContentSize(tessel::Size(768, 1024));
    panel("map", bg, 40, 160, 500, 720);
    Layout* buttons = panel("btn", bg, 580, 12, 170, 1000);
    for (int i = 1; i <= 6; ++i) {
        const std::string c = "color_" + std::to_string(i);
        // All six colour buttons, the goal frame and the step number start at the same spot, (85,
        // 0), in the button panel.
        button("btn_" + std::to_string(i), buttons, 85, 0, c + ".png", c + "_sel.png");
    }
    tessel::Sprite* frame = frameSprite("frame", buttons, 85, 0, "frame.png");
    number("passStep", frame, 65, 48);
    number("step", buttons, 85, 0);
    // The commands panel sits at x -560 inside the button panel, which is itself at x 580, so it
    // lands at x 20 within bg.
    Layout* commands = panel("lucency", buttons, -560, 0, 540, 110);
    button("btn_main", commands, 90, 55, "btn_home.png");
    Button* tips = button("btn_tips", commands, 270, 55, "btn_bulb.png");
    // The coin count is a small number attached to the hint button itself.
    number("btn_tips_num", tips, 80, 80, true);
    button("btn_restart", commands, 450, 55, "btn_restart.png");
    return r;
}

tessel::Node* tipsMarker() {
    auto* node = tessel::Node::create();
    // The "tips" sprite is the child the marker test finds inside each marker.
    frameSprite("tips", node, 0, 0, "tip_1.png");
    number("step", node, 0, 0, true);
    return node;
}

tessel::Node* result() {
    tessel::Node* r = root();
    Layout* bg = dialog(r, 560, 460);
    button("btn_close", bg, 520, 420, "btn_close.png");
    number("step", bg, 180, 250);
    number("pass", bg, 380, 250);
    frameSprite("status", bg, 280, 360, "en/per.png");
    button("btn_next", bg, 400, 90, "btn_next.png");
    // btn_strut and btn_help share one position and frame, as do btn_next and btn_again.
    button("btn_strut", bg, 160, 90, "btn_share.png");
    button("btn_help", bg, 160, 90, "btn_share.png");
    button("btn_again", bg, 400, 90, "btn_restart.png");
    return r;
}

tessel::Node* hintDialog() {
    tessel::Node* r = root();
    Layout* bg = dialog(r, 520, 360);
    button("btn_close", bg, 480, 320, "btn_close.png");
    button("btn_video", bg, 150, 90, "btn_video.png");
    button("btn_share", bg, 370, 90, "btn_share.png");
    return r;
}

tessel::Node* resetDialog() {
    tessel::Node* r = root();
    Layout* bg = dialog(r, 520, 320);
    button("btn_reset", bg, 150, 90, "btn_restart.png");
    button("btn_cancel", bg, 370, 90, "btn_close.png");
    return r;
}

tessel::Node* guide() {
    tessel::Node* r = root();
    // guide_1 sits at (100, 600) and guide_2 at (300, 0). Each holds a word sprite centred in its
    // 400 x 100 panel.
    Layout* first = panel("guide_1", r, 100, 600, 400, 100);
    frameSprite("guide_1_word", first, 200, 50, "en/guide_1.png");
    Layout* second = panel("guide_2", r, 300, 0, 400, 100);
    frameSprite("guide_2_word", second, 200, 50, "en/guide_2.png");
    return r;
}

tessel::Node* levelList() {
    tessel::Node* r = root();
    Layout* page = panel("page", r, 384, 512, 640, 640);
    page->setAnchorPoint(Vec2(0.5f, 0.5f));
    auto* pages = tessel::ui::PageView::create();
    pages->setContentSize(tessel::Size(600, 600));
    named(pages, "pageView", page, 20, 20);
    // With a bottom-centre anchor at x 384, the 600-point-wide tab row spans x 84 to 684.
    Layout* list = panel("list", r, 384, 80, 600, 100);
    list->setAnchorPoint(Vec2(0.5f, 0.0f));
    auto* tabs = tessel::ui::ListView::create();
    tabs->setDirection(tessel::ui::ScrollView::Direction::HORIZONTAL);
    tabs->setContentSize(tessel::Size(600, 100));
    named(tabs, "listView", list, 0, 0);
    // The tab template is placed at x -500, so it spans x -500 to -380, outside the root.
    Layout* tab = panel("listPage", r, -500, 0, 120, 100);
    tab->setBackGroundImage("page_1.png", kSpriteFrame);
    for (const char* label : {"page", "page2", "page3"})
        named(tessel::ui::TextAtlas::create("0", "number_small.png", 18, 28, "0"), label, tab, 60, 50);
    button("btn_main", r, 80, 60, "btn_home.png");
    return r;
}

tessel::Node* levelCell() {
    tessel::Node* r = tessel::Node::create();
    // Each level card is a 180 x 180 "tiled" panel with a status sprite near its bottom.
    panel("tiled", r, 0, 0, 180, 180);
    frameSprite("status", r, 90, 20, "no_start.png");
    return r;
}

tessel::Node* background() {
    tessel::Node* r = root();
    tessel::Sprite* bg = tessel::Sprite::create("bg.png");
    // Falls back to an empty sprite when bg.png cannot be loaded, so the "bg" node still exists.
    if (!bg) bg = tessel::Sprite::create();
    named(bg, "bg", r, 384, 512);
    return r;
}

tessel::Node* startScreen() {
    tessel::Node* r = root();
    tessel::Node* bg = named(tessel::Node::create(), "bg", r, 0, 0);
    bg->setContentSize(tessel::Size(768, 1024));
    frameSprite("font_2", bg, 384, 700, "en/title.png");
    button("btn_start", bg, 384, 450, "btn_start.png");
    button("btn_zan", bg, 200, 200, "btn_zan.png");
    button("btn_contace", bg, 384, 200, "btn_contace.png");
    button("btn_more", bg, 568, 200, "btn_more.png");
    // The word sprites hang from the root rather than from bg, 70 points below the buttons they
    // belong to.
    frameSprite("btn_zan_word", r, 200, 130, "en/zan_word.png");
    frameSprite("btn_more_word", r, 568, 130, "en/more_word.png");
    return r;
}

tessel::Node* contactPage() {
    tessel::Node* r = root();
    Layout* view = dialog(r, 520, 400);
    // The dialog panel is renamed from "bg" to "view", the name the contact page is looked up by.
    view->setName("view");
    button("btn_close", view, 480, 360, "btn_close.png");
    return r;
}

}  // namespace

// Chooses the builder by exact file name and returns nullptr for any other name.
tessel::Node* buildScreenTree(const std::string& fileName) {
    if (fileName == "TiledLayer.csb") return board();
    if (fileName == "TipsNode.csb") return tipsMarker();
    if (fileName == "ResutlLayer.csb") return result();
    if (fileName == "TipsLayer.csb") return hintDialog();
    if (fileName == "ResetLayer.csb") return resetDialog();
    if (fileName == "GuideLayer.csb") return guide();
    if (fileName == "LevelLayer.csb") return levelList();
    if (fileName == "LevelNode.csb") return levelCell();
    if (fileName == "BgLayer.csb") return background();
    if (fileName == "StartLayer.csb") return startScreen();
    if (fileName == "ContactLayer.csb") return contactPage();
    return nullptr;
}
