/*
 * Checks PSScriptKeywordTable and psKeywordIs. Fixed slots hold fixed words, slots past the last
 * word read as empty strings, and comparison is exact: it is case-sensitive and trailing spaces
 * count.
 */
#include <gtest/gtest.h>

#include "tessel/particle3d/script/script_keywords.h"

namespace tessel {
namespace {

TEST(ScriptKeywords, SlotsHoldTheWordsInOrder) {
    EXPECT_EQ(PSScriptKeywordTable[0], "group_mask");
    EXPECT_EQ(PSScriptKeywordTable[PSKW_visual_particle_quota], "visual_particle_quota");
    EXPECT_EQ(PSKW_visual_particle_quota, 60);
    EXPECT_EQ(PSScriptKeywordTable[218], "heterogeneous_1");
    EXPECT_EQ(PSScriptKeywordTable[379], "Box");
    EXPECT_EQ(PSScriptKeywordTable[422], "scene_node_position");
    EXPECT_EQ(PSScriptKeywordTable[423], "");
    EXPECT_EQ(PSScriptKeywordTable[999], "");
}

// One word can hold two slots: point is at 40 and again at 245, and psKeywordIs matches either
// one. An empty slot such as 423 matches empty text, but index 1000 matches nothing, not even
// empty text.
TEST(ScriptKeywords, ComparisonIsExact) {
    EXPECT_TRUE(psKeywordIs("point", PSKW_point));
    EXPECT_TRUE(psKeywordIs("point", PSKW_point_245));
    EXPECT_EQ(PSKW_point, 40);
    EXPECT_EQ(PSKW_point_245, 245);
    EXPECT_TRUE(psKeywordIs("start_texture_coords_range", 322));
    EXPECT_FALSE(psKeywordIs("Point", PSKW_point));
    EXPECT_FALSE(psKeywordIs("point ", PSKW_point));
    EXPECT_FALSE(psKeywordIs("box", PSKW_Box));
    EXPECT_TRUE(psKeywordIs("", 423));
    EXPECT_FALSE(psKeywordIs("", 1000));
}

}  // namespace
}  // namespace tessel
