#pragma once

#include <cstddef>
#include <vector>

#include "tessel/core/ime_delegate.h"

namespace tessel {

// The switchboard between the platform's text input and the text receivers:
// it knows every registered delegate and which one is attached, forwards
// typed text to that one and keyboard notifications to all of them.
class IMEDispatcher {
public:
    static IMEDispatcher* getInstance();

    // Forgets every delegate and the attachment (tests start from it).
    void reset();

    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    IMEDelegate* getAttachedDelegate() const { return _attached; }
    bool isRegistered(IMEDelegate* delegate) const;

private:
    IMEDispatcher() = default;

    template <class Call>
    void forEachDelegate(Call&& call);

    std::vector<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

}  // namespace tessel
