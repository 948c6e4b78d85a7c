/*
 * Ties each delegate's life to the IME dispatcher: construction registers it, destruction
 * unregisters it, and attach and detach forward the delegate itself.
 */
#include "tessel/core/ime_delegate.h"

#include "tessel/core/ime_dispatcher.h"

namespace tessel {

IMEDelegate::IMEDelegate() { IMEDispatcher::getInstance()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::getInstance()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::getInstance()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::getInstance()->detachDelegateWithIME(this); }

}  // namespace tessel
