#include "tessel/content/font_purges.h"

#include "tessel/content/font_fnt.h"
#include "tessel/content/font_free_type.h"
#include "tessel/core/reset_purges.h"

namespace tessel {

namespace {

// Descriptions first, then FreeType, as one purge so the order holds
// whichever was used first.
void purgeFonts() {
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
}

}  // namespace

void registerFontPurges() { registerResetPurge(&purgeFonts); }

}  // namespace tessel
