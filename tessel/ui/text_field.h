#pragma once

#include <functional>
#include <string>

#include "tessel/math/size.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

class UITextFieldRenderer;

// The text-entry widget. A touch that begins on it opens the keyboard for
// it; a touch that begins anywhere else closes it, and so does the field
// leaving the scene. What the keyboard did (attach, detach, insert, delete)
// is reported as events in the next frame the field runs, always in that
// fixed order: detach, attach, insert, delete.
class TextField : public Widget {
public:
    enum class EventType : int { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();

    ~TextField() override;

    std::string getDescription() const override { return "TextField"; }

    bool init() override;

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const;
    // An existing font file makes a TrueType text at the stored size; any
    // other name is a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }

    // Replaces the typed text, kept to the maximum length and masked in
    // password mode.
    void setString(const std::string& text);
    const std::string& getString() const;

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const;
    // Applies at once to the text already typed.
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const;
    // The field takes only one printable ASCII character other than space;
    // the widget keeps whatever was asked for.
    void setPasswordStyleText(const std::string& text);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }

    void setTouchSize(const Size& size) { _touchSize = size; }
    const Size& getTouchSize() const { return _touchSize; }

    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }

    // Closes the keyboard if it is open for this field.
    virtual void releaseKeyboard();
    // The size of the text laid out without a box.
    virtual Size getUnboundedTextSize() const;

    bool hitTest(const Vec2& worldPoint) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void onEnter() override;
    // Reports the keyboard steps of the last frame.
    void update(float delta) override;

    Node* getRenderer() override;
    Size getRendererSize() const override;
    UITextFieldRenderer* getTextFieldRenderer() const { return _textFieldRenderer; }

protected:
    TextField();

    void createRenderers() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void refit();
    void dispatchEvent(EventType type);

    UITextFieldRenderer* _textFieldRenderer = nullptr;
    Size _touchSize;
    // Hit tests against the touch size instead of the content size.
    bool _useTouchArea = false;
    HeldCallback<void(Ref*, EventType)> _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // 0 system font, 1 TrueType font file.
    int _fontType = 0;
};

}  // namespace ui
}  // namespace tessel
