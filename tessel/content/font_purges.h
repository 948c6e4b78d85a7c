#pragma once

namespace tessel {

// Lets the director's reset drop the cached bitmap-font configurations and
// then shut FreeType down. Called when either is first used.
void registerFontPurges();

}  // namespace tessel
