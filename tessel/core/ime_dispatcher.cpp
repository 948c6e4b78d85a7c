#include "tessel/core/ime_dispatcher.h"

#include <algorithm>

namespace tessel {

IMEDispatcher* IMEDispatcher::getInstance() {
    // Created once, thread-safely, and destroyed at exit. A delegate's
    // constructor is what first asks for it, so every delegate with static
    // storage is destroyed before the dispatcher is.
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::reset() {
    _delegates.clear();
    _attached = nullptr;
}

bool IMEDispatcher::isRegistered(IMEDelegate* delegate) const {
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || isRegistered(delegate)) return;
    _delegates.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    auto it = std::find(_delegates.begin(), _delegates.end(), delegate);
    if (it == _delegates.end()) return;
    // A delegate going away is not told that it was detached.
    if (_attached == delegate) _attached = nullptr;
    _delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || !isRegistered(delegate)) return false;
    // Every answer comes from a handler that may attach, detach or destroy
    // delegates: what it was asked about has to be there still after it.
    IMEDelegate* old = _attached;
    if (old && !old->canDetachWithIME()) return false;
    if (!isRegistered(delegate) || !delegate->canAttachWithIME() || !isRegistered(delegate)) return false;
    if (old && _attached == old) {
        _attached = nullptr;
        old->didDetachWithIME();
        if (!isRegistered(delegate)) return false;
    }
    // Attached by a handler meanwhile: that attachment stands.
    if (_attached) return _attached == delegate;
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _attached != delegate || !delegate->canDetachWithIME()) return false;
    // The handler may have detached it, attached another or destroyed it.
    if (_attached != delegate) return false;
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len) {
    if (!text || len == 0) return;
    if (_attached) _attached->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attached) _attached->deleteBackward();
}

// Over a copy: a delegate may register or remove delegates while notified.
template <class Call>
void IMEDispatcher::forEachDelegate(Call&& call) {
    const std::vector<IMEDelegate*> delegates = _delegates;
    for (IMEDelegate* delegate : delegates) {
        if (isRegistered(delegate)) call(delegate);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidHide(info); });
}

}  // namespace tessel
