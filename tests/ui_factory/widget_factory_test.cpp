// A program that names no widget class: the classes are reached through the
// object factory alone, so this fails if the linker drops their records.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_director.h"
#include "tessel/core/object_factory.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace {

using WidgetFactoryTest = test::HeadlessDirectorTest;

TEST_F(WidgetFactoryTest, EveryWidgetClassResolvesByItsClassWord) {
    for (const std::string name : {"Button", "Layout", "CheckBox", "ImageView", "LoadingBar", "Slider", "ScrollView",
                                   "ListView", "PageView", "TextAtlas", "TextBMFont", "TextField"}) {
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        auto* node = dynamic_cast<Node*>(object);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->getDescription(), name);
    }
    // The text widget keeps an older description than its class word.
    auto* text = dynamic_cast<Node*>(ObjectFactory::getInstance()->createObject("Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "Label");
}

}  // namespace
}  // namespace tessel
