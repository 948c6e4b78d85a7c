// What the hint button's badge shows for a coin count: the number itself up
// to four characters, then whole thousands, millions or billions, never
// more than the player holds.
#include "coin_badge.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CoinBadgeText, ShortensLongCountsWithoutRoundingUp) {
    const struct {
        int coins;
        const char* shown;
    } cases[] = {{0, "0"},          {99, "99"},          {9999, "9999"},        {10000, "10K"},
                 {99999, "99K"},    {999999, "999K"},    {1000000, "1M"},       {999999999, "999M"},
                 {1000000000, "1B"}, {INT_MAX, "2B"}};
    for (const auto& c : cases) EXPECT_EQ(coinBadgeText(c.coins), c.shown) << c.coins;
}

}  // namespace
