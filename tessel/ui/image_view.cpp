/*
 * Shows one image in a widget through a single Scale9Sprite that createRenderers adds as a
 * protected child. loadTexture swaps the sprite's image and records its natural size. Changes to
 * size, nine-slice mode or texture only set _imageRendererAdaptDirty, and adaptRenderers then
 * scales or stretches the sprite to the content size in one pass. Turning nine-slice on forces
 * ignore-size off and keeps the earlier setting in _prevIgnoreSize, so turning it off restores it.
 */
#include "tessel/ui/image_view.h"

#include <new>

#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

ImageView* ImageView::create() {
    // Allocation failure gives null instead of throwing; a failed init frees the view before it is
    // autoreleased, so callers get an autoreleased view or null.
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init(imageFileName, texType)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView::ImageView() = default;

ImageView::~ImageView() = default;

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) return false;
    // An empty name makes loadTexture return early, so init still succeeds with no image.
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::createRenderers() {
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setScale9Enabled(false);
    addProtectedChild(_imageRenderer, kRendererZ, kRendererTag);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    // An empty name, or the name and type already loaded, returns before anything changes.
    if (fileName.empty() || (fileName == _textureFile && texType == _imageTexType)) return;
    _textureFile = fileName;
    _imageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        _imageRenderer->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _imageRenderer->initWithSpriteFrameName(fileName);
        break;
    default:
        logUnknownTextureType("ImageView::loadTexture", texType, fileName);
        break;
    }
    // The natural size is read back from the sprite; adaptRenderers divides by it and setCapInsets
    // clamps against it.
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshColorAndOpacity();
    applyRendererSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // setIgnoreSize(false) overwrites _prevIgnoreSize with false, so the earlier ignore
        // setting is saved first and written back after the call.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    // Stored insets are re-applied, clamped against the current texture, so the sprite gets them
    // once nine-slice is on.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // Insets are stored even when nine-slice is off, so enabling it later applies them.
    _capInsets = restrictCapInsets(capInsets, _imageTextureSize);
    if (_scale9Enabled) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::setIgnoreSize(bool ignore) {
    // While nine-slice is on, a request to ignore size is dropped and _prevIgnoreSize is left as
    // it was.
    if (_scale9Enabled && ignore) return;
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* ImageView::getRenderer() { return _imageRenderer; }

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    // Runs only after a texture, size or mode change, and clears the flag first.
    if (!_imageRendererAdaptDirty) return;
    _imageRendererAdaptDirty = false;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    if (_ignoreSize) {
        if (!_scale9Enabled) _imageRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _imageRenderer->setPreferredSize(Size(w, h));
        _imageRenderer->setScale(1.0f);
    } else if (_imageTextureSize.width > 0.0f && _imageTextureSize.height > 0.0f) {
        // Example: a 50x20 texture in a 100x40 view gives scale 2 on both axes; in a 100x10 view
        // it gives 2 and 0.5.
        _imageRenderer->setScaleX(w / _imageTextureSize.width);
        _imageRenderer->setScaleY(h / _imageTextureSize.height);
    } else {
        _imageRenderer->setScale(1.0f);
        return;
    }
    // Places the sprite at the middle of the content rectangle, e.g. (50, 20) for a 100x40 view.
    _imageRenderer->setPosition(w / 2, h / 2);
}

// Returns a blank view; copySpecialProperties then fills it from the model.
Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) return;
    // Copied before setScale9Enabled, which replaces it with the clone's current ignore setting
    // when it turns nine-slice on.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_imageTexType);
    // Insets come after the texture so they are clamped against the image just loaded.
    setCapInsets(model->_capInsets);
}

}  // namespace ui
}  // namespace tessel
