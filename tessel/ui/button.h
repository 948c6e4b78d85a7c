#pragma once

#include <string>

#include "tessel/math/color.h"
#include "tessel/math/rect.h"
#include "tessel/ui/widget.h"

namespace tessel {

class Label;
class SpriteFrame;

namespace ui {

class Scale9Sprite;

// The push button: one of three images (normal, pressed, disabled), each a
// nine-slice sprite fitted to the button's size at the next visit after a
// change, and an optional title label made by the first title setter.
// Without a pressed image a press enlarges the normal image and the title by
// the zoom scale.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    ~Button() override;

    std::string getDescription() const override { return "Button"; }

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(SpriteFrame* frame);
    void loadTextureDisabled(SpriteFrame* frame);

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    // Title. Each setter makes the title when there is none yet; the title
    // is centred on the button at its next size change.
    // The same text again changes nothing (and makes no title).
    void setTitleText(const std::string& text);
    // "" without a title.
    std::string getTitleText() const;
    void setTitleColor(const ColorRGB& color);
    // Kept as a whole number.
    void setTitleFontSize(float size);
    // An existing font file makes a TrueType title at the stored size; any
    // other name is a system font.
    void setTitleFontName(const std::string& fontName);
    // "" without a title.
    std::string getTitleFontName() const;
    Label* getTitleRenderer() const { return _titleRenderer; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    virtual Size getNormalTextureSize() const { return _normalTextureSize; }
    // Per axis the larger of the title's and the normal image's size.
    virtual Size getNormalSize() const;

    void setIgnoreSize(bool ignore) override;
    Node* getRenderer() override;
    Size getRendererSize() const override;

protected:
    Button();

    void onSizeChanged() override;
    void createRenderers() override;
    void onStateNormal() override;
    void onStatePressed() override;
    void onStateDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // What every load does once the renderer holds its image.
    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);
    void loadInto(Scale9Sprite* renderer, const std::string& name, TextureResType texType, const char* call);
    // Fits one renderer to the content size; the disabled one keeps no scale.
    void fitRenderer(Scale9Sprite* renderer, const Size& textureSize, float* scaleX, float* scaleY);
    void updateContentSize();
    void createTitleRendererIfNeeded();

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    float _normalTextureScaleXInSize = 1.0f;
    float _normalTextureScaleYInSize = 1.0f;
    float _pressedTextureScaleXInSize = 1.0f;
    float _pressedTextureScaleYInSize = 1.0f;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    int _titleFontSize = 10;
    // 0 system font, 1 TrueType font file.
    int _fontType = 0;
};

}  // namespace ui
}  // namespace tessel
