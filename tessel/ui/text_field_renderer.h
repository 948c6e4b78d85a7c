#pragma once

#include <cstddef>
#include <string>

#include "tessel/content/text_field_ttf.h"

namespace tessel {
namespace ui {

// The text node of the text field widget: a keyboard text field that is
// its own delegate, keeps at most a maximum number of characters (UTF-8
// characters, not bytes), can show a one-character mask in place of the
// text, and records each keyboard step for the widget to report in its next
// frame.
class UITextFieldRenderer : public TextFieldTTF, public TextFieldDelegate {
public:
    static UITextFieldRenderer* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    ~UITextFieldRenderer() override;

    // Becomes its own delegate.
    void onEnter() override;

    // Typed text, cut to what the maximum length leaves room for.
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;

    // Shows the mask once for every character of the text (no more than the
    // maximum length when that is on); the typed text stays as it is.
    void showPasswordMask(const std::string& text);
    // Only one printable ASCII character other than space is taken.
    void setPasswordStyleText(const std::string& text);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }

    void setMaxLengthEnabled(bool enabled) { _maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enabled) { _passwordEnabled = enabled; }
    bool isPasswordEnabled() const { return _passwordEnabled; }

    // Keyboard steps since the widget last looked.
    void setAttachWithIME(bool pending) { _attachWithIME = pending; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool pending) { _detachWithIME = pending; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool pending) { _insertText = pending; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool pending) { _deleteBackward = pending; }
    bool getDeleteBackward() const { return _deleteBackward; }

    // Delegate answers: only a full field refuses text.
    bool onTextFieldAttach(TextFieldTTF* sender) override;
    bool onTextFieldDetach(TextFieldTTF* sender) override;
    bool onTextFieldInsert(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onTextFieldDelete(TextFieldTTF* sender, const char* deleted, size_t length) override;

    // Characters of a UTF-8 text, counted by their lead bytes, so that any
    // bytes at all count towards the maximum length.
    static int countCharacters(const std::string& text);

protected:
    UITextFieldRenderer();

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

}  // namespace ui
}  // namespace tessel
