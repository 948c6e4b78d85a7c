/*
 * Implements a check box widget that flips its selection on each completed touch and draws itself
 * from five sprites held in Slot records. Each loader goes through loadInto, which records the
 * name and type in the slot, sets the sprite's image and marks the slot for refitting.
 * adaptRenderers then scales each marked sprite to the content size, and only the background box
 * keeps its fitted scale, which the state handlers reuse. The normal, pressed and disabled
 * handlers swap sprite visibility and program state around the selection flag, and fireTouchEnded
 * flips that flag before telling the listeners. The renderers must exist before setSelected or any
 * loader runs, since both dereference them.
 */
#include "tessel/ui/check_box.h"

#include <new>

#include "tessel/scene/sprite.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

// A failed nothrow allocation gives null, and a failed init deletes the box and returns null; only
// a fully initialised box is autoreleased.
CheckBox* CheckBox::create() {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

// Touch is enabled from construction; the toggle itself runs in fireTouchEnded.
CheckBox::CheckBox() { setTouchEnabled(true); }

CheckBox::~CheckBox() = default;

bool CheckBox::init() {
    if (!Widget::init()) return false;
    // _isSelected starts true, so this call gets past setSelected's early return and hides the
    // cross.
    setSelected(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType) {
    if (!Widget::init()) return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

// Each slot's renderer and the matching named pointer refer to the same sprite. The loaders work
// through the slots, while the state handlers use the named pointers.
void CheckBox::createRenderers() {
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    _box.renderer = _backGroundBoxRenderer;
    _boxSelected.renderer = _backGroundSelectedBoxRenderer;
    _cross.renderer = _frontCrossRenderer;
    _boxDisabled.renderer = _backGroundBoxDisabledRenderer;
    _crossDisabled.renderer = _frontCrossDisabledRenderer;
    for (Slot* slot : {&_box, &_boxSelected, &_cross, &_boxDisabled, &_crossDisabled}) {
        addProtectedChild(slot->renderer, kRendererZ, kRendererTag);
    }
}

// Images

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGroundBox(backGround, texType);
    loadTextureBackGroundBoxSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundBoxDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

bool CheckBox::loadInto(Slot& slot, const std::string& name, TextureResType texType, const char* call) {
    // Example: loading "a.png" as LOCAL twice makes the second call return false and do nothing,
    // but the same name as PLIST counts as new and reloads.
    if (name.empty() || (name == slot.fileName && texType == slot.texType)) return false;
    // The name and type are recorded before the sprite is set, so they are kept even for an
    // unknown type, which is only logged.
    slot.fileName = name;
    slot.texType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        slot.renderer->setTextureFile(name);
        break;
    case TextureResType::PLIST:
        // A frame the cache does not hold leaves the sprite as it was.
        slot.renderer->setFrameByName(name);
        break;
    default:
        logUnknownTextureType(call, texType, name);
        break;
    }
    refreshColorAndOpacity();
    return true;
}

void CheckBox::loadTextureBackGroundBox(const std::string& name, TextureResType texType) {
    if (!loadInto(_box, name, texType, "CheckBox::loadTextureBackGroundBox")) return;
    // Only the background box sets the widget's renderer size; the other images are later fitted
    // to the content size.
    applyRendererSize(_backGroundBoxRenderer->getContentSize());
    _box.adaptDirty = true;
}

void CheckBox::loadTextureBackGroundBoxSelected(const std::string& name, TextureResType texType) {
    if (loadInto(_boxSelected, name, texType, "CheckBox::loadTextureBackGroundBoxSelected")) {
        _boxSelected.adaptDirty = true;
    }
}

void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType texType) {
    if (loadInto(_cross, name, texType, "CheckBox::loadTextureFrontCross")) _cross.adaptDirty = true;
}

void CheckBox::loadTextureBackGroundBoxDisabled(const std::string& name, TextureResType texType) {
    if (loadInto(_boxDisabled, name, texType, "CheckBox::loadTextureBackGroundBoxDisabled")) {
        _boxDisabled.adaptDirty = true;
    }
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
    if (loadInto(_crossDisabled, name, texType, "CheckBox::loadTextureFrontCrossDisabled")) {
        _crossDisabled.adaptDirty = true;
    }
}

// Selection

void CheckBox::setSelected(bool selected) {
    // Setting the current value again does nothing. The cross's visibility is the only renderer
    // this changes; the disabled handler picks the disabled cross from _isSelected.
    if (selected == _isSelected) return;
    _isSelected = selected;
    _frontCrossRenderer->setVisible(_isSelected);
}

// The retain/release pair keeps the box referenced across the base handler and both callbacks. The
// base handler runs first, then the flag flips and the event names the new state.
void CheckBox::fireTouchEnded() {
    retain();
    Widget::fireTouchEnded();
    if (_isSelected) {
        setSelected(false);
        selectedEvent(EventType::UNSELECTED);
    } else {
        setSelected(true);
        selectedEvent(EventType::SELECTED);
    }
    release();
}

// The typed listener runs before the editor callback, which gets the same event as an int: 0 for
// SELECTED, 1 for UNSELECTED.
void CheckBox::selectedEvent(EventType type) {
    retain();
    if (_checkBoxEventCallback) _checkBoxEventCallback(this, type);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
    release();
}

// Looks

void CheckBox::onStateNormal() {
    // Shows only the plain box and restores the normal program state and the fitted scale, which
    // undoes the pressed zoom; this handler can show the cross but never hides it.
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    _backGroundBoxRenderer->setGLProgramState(getNormalProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalProgramState());
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) _frontCrossRenderer->setVisible(true);
}

void CheckBox::onStatePressed() {
    _backGroundBoxRenderer->setGLProgramState(getNormalProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalProgramState());
    // A loaded pressed image replaces the box. Without one, the box and cross grow by _zoomScale
    // added to the fitted scale: a fit of 0.5 with the default 0.1 becomes 0.6.
    if (!_boxSelected.fileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
    } else {
        _backGroundBoxRenderer->setScale(_backgroundTextureScaleX + _zoomScale,
                                         _backgroundTextureScaleY + _zoomScale);
        _frontCrossRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    }
}

void CheckBox::onStateDisabled() {
    // The disabled images are used only when both are loaded; if either is missing, the normal
    // sprites are grayed instead.
    if (!_boxDisabled.fileName.empty() && !_crossDisabled.fileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    } else {
        _backGroundBoxRenderer->setGLProgramState(getGrayProgramState());
        _frontCrossRenderer->setGLProgramState(getGrayProgramState());
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    // Resetting to the fitted scale removes any pressed zoom; when selected, the disabled cross
    // stands in for the cross.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) _frontCrossDisabledRenderer->setVisible(true);
}

// Sizes

Node* CheckBox::getRenderer() { return _backGroundBoxRenderer; }

Size CheckBox::getRendererSize() const { return _backGroundBoxRenderer->getContentSize(); }

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    for (Slot* slot : {&_box, &_boxSelected, &_cross, &_boxDisabled, &_crossDisabled}) slot->adaptDirty = true;
}

// Stretches the sprite so its texture fills the content size, each axis on its own: content 40x20
// over a 20x20 texture gives scaleX 2 and scaleY 1. Only the box slot stores its scale, and the
// state handlers apply it to the cross too.
void CheckBox::fit(Slot& slot, bool isBox) {
    Sprite* renderer = slot.renderer;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    auto keepBoxScale = [this, isBox](float x, float y) {
        if (!isBox) return;
        _backgroundTextureScaleX = x;
        _backgroundTextureScaleY = y;
    };
    if (_ignoreSize) {
        renderer->setScale(1.0f);
        keepBoxScale(1.0f, 1.0f);
    } else {
        const Size s = renderer->getContentSize();
        // A sprite with no texture size would divide by zero, so it stays at scale 1 and, unlike
        // the other paths, is not recentred.
        if (s.width <= 0.0f || s.height <= 0.0f) {
            renderer->setScale(1.0f);
            keepBoxScale(1.0f, 1.0f);
            return;
        }
        renderer->setScaleX(w / s.width);
        renderer->setScaleY(h / s.height);
        keepBoxScale(w / s.width, h / s.height);
    }
    renderer->setPosition(w / 2, h / 2);
}

void CheckBox::adaptRenderers() {
    bool isBox = true;
    // isBox is true only on the first pass, so _box must stay first in this list; a clean slot is
    // skipped but still advances it.
    for (Slot* slot : {&_box, &_boxSelected, &_cross, &_boxDisabled, &_crossDisabled}) {
        if (slot->adaptDirty) {
            fit(*slot, isBox);
            slot->adaptDirty = false;
        }
        isBox = false;
    }
}

// Cloning

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) return;
    // The loaders skip empty names, so a slot the model never loaded keeps the clone's own image;
    // slots that do load are marked for refitting.
    loadTextureBackGroundBox(model->_box.fileName, model->_box.texType);
    loadTextureBackGroundBoxSelected(model->_boxSelected.fileName, model->_boxSelected.texType);
    loadTextureFrontCross(model->_cross.fileName, model->_cross.texType);
    loadTextureBackGroundBoxDisabled(model->_boxDisabled.fileName, model->_boxDisabled.texType);
    loadTextureFrontCrossDisabled(model->_crossDisabled.fileName, model->_crossDisabled.texType);
    setSelected(model->_isSelected);
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _editorEventCallback = model->_editorEventCallback;
    _zoomScale = model->_zoomScale;
    // The model's fitted scales are copied, but they are recomputed at the next fit of a box slot
    // marked above.
    _backgroundTextureScaleX = model->_backgroundTextureScaleX;
    _backgroundTextureScaleY = model->_backgroundTextureScaleY;
}

}  // namespace ui
}  // namespace tessel
