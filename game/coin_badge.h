// The coin count on the hint button's badge, a small circle that holds one
// or two digits at the screen file's size. A longer count is drawn smaller,
// and a count too long to read at that size is shown short, so that the
// count always lies inside the circle. The stored count is never touched.
#pragma once

#include <string>

namespace tessel {
class Node;
}

// What the badge shows for `coins`: the number itself up to four
// characters; from 10,000 on the whole thousands, millions or billions with
// K, M or B, cut down rather than rounded up, so that the badge never
// promises more than the player has (99,999 shows "99K").
std::string coinBadgeText(int coins);

// `label` shows `coins`, at the screen file's size while the text fits
// `circle` (a sibling of the label), else scaled down to lie within the
// circle's inner disc. A missing circle leaves the text unscaled.
void showCoinBadge(tessel::Node* label, const tessel::Node* circle, int coins);
