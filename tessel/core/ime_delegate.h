#pragma once

#include <string>

#include "tessel/math/rect.h"

namespace tessel {

// The keyboard's frames before and after it moves, in design points, and how
// long the move takes.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};
using IMEKeyboardNotificationInfo = KeyboardNotificationInfo;

// Base of every receiver of typed text. A delegate registers itself with the
// IME dispatcher for its whole life; at most one is attached at a time and
// gets the text.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Asks the dispatcher to make this delegate the one that gets the text.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* /*text*/, size_t /*len*/) {}
    virtual void deleteBackward() {}
    virtual std::string getContentText() { return std::string(); }

    virtual void keyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& /*info*/) {}
};

}  // namespace tessel
