// The two links that leave the game for the store: the product's page, where
// the player rates it, and the maker's page with its other games. The
// addresses are deployment settings (client_settings.h).
#pragma once

namespace StoreLinks {
// Each returns whether the platform took the link; nothing else happens when it did not.
bool evaluate();
bool moregame();
}  // namespace StoreLinks
