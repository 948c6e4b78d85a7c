/*
 * Holds one lazily made converter context, whose constructor registers the converter readers. It
 * collects the sprite sheets named during a conversion, without repeats and in first-seen order.
 */
#include "tessel/editor/loader/csd_converter_context.h"

#include <algorithm>
#include <new>

#include "tessel/core/reset_purges.h"
#include "tessel/editor/loader/reader_registry.h"

namespace studio {

namespace {
CsdConverterContext* s_context = nullptr;
}

CsdConverterContext::CsdConverterContext() { registerConverterReaders(); }

CsdConverterContext* CsdConverterContext::getInstance() {
    if (!s_context) {
        // With nothrow `new` a failed allocation returns null to the caller.
        s_context = new (std::nothrow) CsdConverterContext();
        tessel::registerResetPurge(&CsdConverterContext::destroyInstance);
    }
    return s_context;
}

void CsdConverterContext::destroyInstance() {
    delete s_context;
    s_context = nullptr;
}

void CsdConverterContext::addSpriteSheet(const std::string& plist) {
    if (plist.empty()) return;
    // A linear search keeps each sheet once: adding "a.plist" twice leaves one entry at its first
    // position.
    if (std::find(_spriteSheets.begin(), _spriteSheets.end(), plist) == _spriteSheets.end()) {
        _spriteSheets.push_back(plist);
    }
}

}  // namespace studio
