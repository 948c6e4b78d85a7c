/*
 * Declares a slider widget whose percentage, clamped to 0..100, drives the ball position and the
 * progress bar length. Texture names and types are stored so clones can reload them, and two dirty
 * flags defer refitting to adaptRenderers.
 */
#pragma once

#include <functional>
#include <string>

#include "tessel/math/rect.h"
#include "tessel/ui/widget.h"

namespace tessel {

class Sprite;

namespace ui {

class Scale9Sprite;

// A horizontal slider holding a whole percentage: a bar, a progress bar over
// it up to the percentage and a ball at the percentage. A touch that begins
// on the ball, and each move of it, set the percentage from the touch point.
class Slider : public Widget {
public:
    // This is the only event, sent after a touch start or move sets the percentage.
    enum class EventType : int { ON_PERCENTAGE_CHANGED = 0 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    // Returns an autoreleased slider, or null if allocation or init fails.
    static Slider* create();

    ~Slider() override;

    std::string getDescription() const override { return "Slider"; }

    bool init() override;

    void loadBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // The one type applies to all three images, and an empty name skips that state.
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::LOCAL);
    void loadBallNormalTexture(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadBallPressedTexture(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    void loadBallDisabledTexture(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetsProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    // Clamped to 0..100; moves the ball and the progress bar, sends nothing.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // The widget width as fitBar last measured it; it is 0 until the first fit.
    float getBarLength() const { return _barLength; }

    // Replaces any earlier listener, since only one is kept.
    void addEventListener(const EventCallback& callback) { _sliderEventCallback = callback; }

    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }

    // Only the ball takes a touch.
    bool hitTest(const Vec2& worldPoint) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    void setIgnoreSize(bool ignore) override;
    Node* getRenderer() override;
    Size getRendererSize() const override;

protected:
    Slider();

    void createRenderers() override;
    void onSizeChanged() override;
    void onStateNormal() override;
    void onStatePressed() override;
    void onStateDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void loadImage(Scale9Sprite* renderer, const std::string& fileName, TextureResType texType, const char* call);
    void loadBallImage(Sprite* renderer, const std::string& fileName, TextureResType texType, const char* call);
    void fitBar();
    void fitProgressBar();
    int percentFromWorldPoint(const Vec2& worldPoint) const;
    void percentChangedEvent();

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    // The image size at load time, used as the divisor for bar scaling when nine-slice is off; it
    // is zero until an image loads.
    Size _barTextureSize;
    // The full progress image size; setPercent crops a fraction of its width.
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    // Parent of the three ball sprites; setPercent moves this node, not the sprites.
    Node* _slidBallRenderer = nullptr;
    // The ball's x is percent / 100 × this value.
    float _barLength = 0.0f;
    int _percent = 0;
    bool _scale9Enabled = false;
    // The ignore-size value to restore when nine-slice turns off; it starts true.
    bool _prevIgnoreSize = true;
    // Added to scale 1 on press when there is no pressed image.
    float _zoomScale = 0.1f;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    // An empty name means nothing is loaded; onStatePressed and onStateDisabled check the pressed
    // and disabled names.
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    // Stored after restrictCapInsets and kept while nine-slice is off.
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    HeldCallback<void(Ref*, EventType)> _sliderEventCallback;
    // Set by loaders, size changes and nine-slice toggles, and cleared by adaptRenderers.
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

}  // namespace ui
}  // namespace tessel
