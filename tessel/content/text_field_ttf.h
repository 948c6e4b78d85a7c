#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/content/label.h"
#include "tessel/core/ime_delegate.h"

namespace tessel {

class Renderer;
class TextFieldTTF;

// What a text field asks before it changes; each answer of true refuses.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onTextFieldAttach(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetach(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldInsert(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/) {
        return false;
    }
    virtual bool onTextFieldDelete(TextFieldTTF* /*sender*/, const char* /*deleted*/, size_t /*length*/) {
        return false;
    }
    // True when the delegate drew the field itself.
    virtual bool onTextFieldVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                                  uint32_t /*flags*/) {
        return false;
    }
};

// A label that takes typed text while it is attached to the keyboard: it
// shows the typed text (bullets for secure entry) in the text colour, or,
// while nothing is typed, its placeholder in the placeholder colour. A
// newline ends the typing: the field detaches.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    static TextFieldTTF* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return _delegate; }
    // UTF-8 characters typed.
    int getCharCount() const { return _charCount; }

    // Attaching opens the keyboard, detaching closes it.
    bool attachWithIME() override;
    bool detachWithIME() override;
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    std::string getContentText() override { return _inputText; }

    // The typed text; an empty text shows the placeholder.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    // The colour of typed text.
    void setTextColor(const ColorRGBA& color) override;
    const ColorRGBA& getTextColor() const { return _colorText; }
    virtual const ColorRGBA& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const ColorRGB& color);
    virtual void setColorSpaceHolder(const ColorRGBA& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool secure);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Label::visit;
    // A field that leaves the scene while attached detaches and closes the
    // keyboard; its delegate hears of it but cannot refuse.
    void onExit() override;

private:
    void showPlaceholder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    ColorRGBA _colorSpaceHolder = ColorRGBA(127, 127, 127, 255);
    ColorRGBA _colorText = ColorRGBA::WHITE;
    bool _secureTextEntry = false;
    // Set while the field gives the keyboard back on leaving the scene.
    bool _leavingScene = false;
};

}  // namespace tessel
