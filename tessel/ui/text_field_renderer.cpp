/*
 * Keeps the keyboard state of one text field. As its own delegate, it turns attach, detach, insert
 * and delete into flags that the widget reads and clears. It wraps insertText and deleteBackward
 * to hold the length limit and refresh the password mask. The mask is drawn with the label's
 * setString, so the field's typed text is left as it is.
 */
#include "tessel/ui/text_field_renderer.h"

#include <cstring>
#include <new>

#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

UITextFieldRenderer* UITextFieldRenderer::create(const std::string& placeholder, const std::string& fontName,
                                                 float fontSize) {
    auto* renderer = new (std::nothrow) UITextFieldRenderer();
    // The node is set up with no placeholder, then given one only when the placeholder is not
    // empty.
    if (renderer && renderer->initWithPlaceHolder("", fontName, fontSize)) {
        renderer->autorelease();
        if (!placeholder.empty()) renderer->setPlaceHolder(placeholder);
        return renderer;
    }
    delete renderer;
    return nullptr;
}

UITextFieldRenderer::UITextFieldRenderer() = default;

UITextFieldRenderer::~UITextFieldRenderer() = default;

void UITextFieldRenderer::onEnter() {
    TextFieldTTF::onEnter();
    setDelegate(this);
}

int UITextFieldRenderer::countCharacters(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        // A UTF-8 continuation byte has the form 10xxxxxx, and every other byte starts a
        // character. So the two bytes of "é" count once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool UITextFieldRenderer::onTextFieldAttach(TextFieldTTF* /*sender*/) {
    _attachWithIME = true;
    return false;
}

bool UITextFieldRenderer::onTextFieldDetach(TextFieldTTF* /*sender*/) {
    _detachWithIME = true;
    return false;
}

bool UITextFieldRenderer::onTextFieldInsert(TextFieldTTF* /*sender*/, const char* text, size_t length) {
    // A single newline is let through without being marked as an inserted step.
    if (length == 1 && text && text[0] == '\n') return false;
    _insertText = true;
    // A true answer refuses the text, which happens only with the limit on and the field already
    // full.
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UITextFieldRenderer::onTextFieldDelete(TextFieldTTF* /*sender*/, const char* /*deleted*/, size_t /*length*/) {
    _deleteBackward = true;
    return false;
}

void UITextFieldRenderer::insertText(const char* text, size_t length) {
    if (!text) return;
    // Up to the text's end or its first zero byte, whichever comes first, and
    // the length handed on is always this copy's.
    std::string s(text, ::strnlen(text, length));
    if (s != "\n" && _maxLengthEnabled) {
        const int current = countCharacters(getString());
        if (current >= _maxLength) {
            // A full field takes nothing, but the mask is shown again.
            if (_passwordEnabled) showPasswordMask(getString());
            return;
        }
        if (current + countCharacters(s) > _maxLength) {
            // For example, a limit of 5 with 3 characters typed cuts "abcd" to "ab".
            s = getUtf8Substring(s, 0, static_cast<size_t>(_maxLength - current));
        }
    }
    TextFieldTTF::insertText(s.c_str(), s.size());
    if (_passwordEnabled && getCharCount() > 0) showPasswordMask(getString());
}

void UITextFieldRenderer::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (getCharCount() > 0 && _passwordEnabled) showPasswordMask(getString());
}

void UITextFieldRenderer::showPasswordMask(const std::string& text) {
    int count = countCharacters(text);
    if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
    std::string mask;
    mask.reserve(static_cast<size_t>(count > 0 ? count : 0) * _passwordStyleText.size());
    for (int i = 0; i < count; ++i) mask += _passwordStyleText;
    Label::setString(mask);
}

void UITextFieldRenderer::setPasswordStyleText(const std::string& text) {
    if (text.size() != 1) return;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // Accepts bytes 0x21 to 0x7E, the printable ASCII range without space.
    if (c < 0x21 || c > 0x7E) return;
    _passwordStyleText = text;
}

}  // namespace ui
}  // namespace tessel
