/*
 * Keeps the UTF-8 text typed into a label-based field and shows either that text, as bullets for
 * secure entry, or a placeholder while it is empty. Keyboard input arrives through insertText and
 * deleteBackward. Each change is offered first to the optional delegate, which can refuse it, and
 * each accepted change goes through setString. setString picks what is shown, applies the colour
 * and recounts the characters. Before any delegate call that could drop the last reference, the
 * field retains and autoreleases itself. onExit forces a detach by setting _leavingScene, so that
 * canDetachWithIME ignores a refusal.
 */
#include "tessel/content/text_field_ttf.h"

#include <new>

#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/ime_dispatcher.h"

namespace tessel {

namespace {

const char* const kBullet = "\xE2\x80\xA2";  // U+2022

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Each byte that is not a continuation byte starts a character, so a two-byte character counts
// once.
int countCharacters(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i]))) ++count;
    }
    return count;
}

void showKeyboard(bool shown) {
    // With no GL view, nothing is shown or hidden.
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setKeyboardShown(shown);
}

// A delegate's handler may close the field (take it out of the scene, its
// last reference) while the field, the input dispatcher or a subclass still
// go on with it afterwards: the field stays until the frame ends.
void holdForFrame(Ref* field) {
    // A field being destroyed is not held: its memory is going either way.
    if (field->getReferenceCount() == 0) return;
    field->retain();
    field->autorelease();
}

}  // namespace

TextFieldTTF* TextFieldTTF::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field) return nullptr;
    if (!field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

// The label starts with no font config, left and top alignment, and both flags false.
TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
    return true;
}

bool TextFieldTTF::attachWithIME() {
    if (!IMEDelegate::attachWithIME()) return false;
    showKeyboard(true);
    return true;
}

bool TextFieldTTF::detachWithIME() {
    if (!IMEDelegate::detachWithIME()) return false;
    showKeyboard(false);
    return true;
}

bool TextFieldTTF::canAttachWithIME() {
    // With no delegate, the field always accepts.
    if (!_delegate) return true;
    holdForFrame(this);
    return !_delegate->onTextFieldAttach(this);
}

bool TextFieldTTF::canDetachWithIME() {
    if (!_delegate) return true;
    holdForFrame(this);
    const bool refused = _delegate->onTextFieldDetach(this);
    // A refusal is overridden while the field is leaving the scene.
    return !refused || _leavingScene;
}

void TextFieldTTF::onExit() {
    Label::onExit();
    // Typing into a field that is no longer shown would go nowhere, and no
    // touch on it could ever close the keyboard again.
    if (IMEDispatcher::getInstance()->getAttachedDelegate() != this) return;
    _leavingScene = true;
    // The qualified call skips any subclass override of detachWithIME.
    TextFieldTTF::detachWithIME();
    _leavingScene = false;
}

void TextFieldTTF::insertText(const char* text, size_t length) {
    if (!text) return;
    if (_delegate) holdForFrame(this);
    std::string inserted(text, length);
    // Only text before the first newline is inserted. The newline itself is then handled as a
    // request to finish.
    const size_t newline = inserted.find('\n');
    if (newline != std::string::npos) inserted.resize(newline);

    if (!inserted.empty()) {
        // If the delegate refuses the text, the newline is dropped with it.
        if (_delegate && _delegate->onTextFieldInsert(this, inserted.c_str(), inserted.size())) return;
        // setString recounts from the stored text in any case.
        _charCount += countCharacters(inserted.data(), inserted.size());
        setString(_inputText + inserted);
    }
    if (newline == std::string::npos) return;
    // The newline ends the typing, unless the delegate keeps the field.
    if (_delegate && _delegate->onTextFieldInsert(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) return;
    if (_delegate) holdForFrame(this);
    // The last character: its lead byte and the continuation bytes after it.
    const size_t size = _inputText.size();
    size_t deleteLength = 1;
    // The loop walks back over continuation bytes until it reaches the lead byte. For example, "a"
    // followed by a two-byte character is 3 bytes: index 2 is a continuation byte, index 1 is a
    // lead byte, so 2 bytes are deleted.
    while (deleteLength < size && isContinuationByte(static_cast<unsigned char>(_inputText[size - deleteLength]))) {
        ++deleteLength;
    }
    if (_delegate && _delegate->onTextFieldDelete(this, _inputText.c_str() + _inputText.size() - deleteLength,
                                                  deleteLength)) {
        return;
    }
    // When the deletion covers the whole text, the field is cleared and the placeholder is shown
    // directly.
    if (deleteLength >= _inputText.size()) {
        _inputText.clear();
        _charCount = 0;
        showPlaceholder();
        return;
    }
    setString(_inputText.substr(0, _inputText.size() - deleteLength));
}

void TextFieldTTF::setString(const std::string& text) {
    if (text.empty()) {
        _inputText.clear();
    } else {
        _inputText = text;
    }
    if (_inputText.empty()) {
        showPlaceholder();
    } else {
        std::string shown;
        if (_secureTextEntry) {
            // Secure entry shows one three-byte bullet for each byte of the text.
            shown.reserve(_inputText.size() * 3);
            for (size_t i = 0; i < _inputText.size(); ++i) shown += kBullet;
        } else {
            shown = _inputText;
        }
        Label::setTextColor(_colorText);
        Label::setString(shown);
    }
    _charCount = countCharacters(_inputText.data(), _inputText.size());
}

void TextFieldTTF::showPlaceholder() {
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

void TextFieldTTF::setTextColor(const ColorRGBA& color) {
    _colorText = color;
    // The colour is stored, but it is applied only while typed text is on show.
    if (!_inputText.empty()) Label::setTextColor(_colorText);
}

void TextFieldTTF::setColorSpaceHolder(const ColorRGB& color) { setColorSpaceHolder(ColorRGBA(color)); }

void TextFieldTTF::setColorSpaceHolder(const ColorRGBA& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) showPlaceholder();
}

void TextFieldTTF::setSecureTextEntry(bool secure) {
    if (secure == _secureTextEntry) return;
    _secureTextEntry = secure;
    // The field is redrawn with the current text under the new mode.
    setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A delegate that returns true has drawn the field itself, so the label's own visit is
    // skipped.
    if (_delegate && _delegate->onTextFieldVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

}  // namespace tessel
