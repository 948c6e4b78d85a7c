// A program that names no reader: the readers are reached through the object
// factory alone, so this fails if the linker drops their records.
#include <gtest/gtest.h>

#include <string>

#include "tessel/core/object_factory.h"
#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/scene/component.h"

namespace tessel {
namespace {

TEST(ReaderFactoryTest, EveryReaderResolvesByItsName) {
    for (const std::string name : {"NodeReader", "SingleNodeReader", "SpriteReader", "ParticleReader",
                                   "GameMapReader", "WidgetReader", "LayoutReader", "ScrollViewReader",
                                   "ListViewReader", "PageViewReader", "ButtonReader", "CheckBoxReader",
                                   "ImageViewReader"}) {
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        EXPECT_NE(dynamic_cast<studio::NodeReaderProtocol*>(object), nullptr) << name;
    }
    // The loader reaches these two itself; they are not in the factory.
    for (const std::string name : {"ProjectNodeReader", "ComAudioReader"}) {
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(name), nullptr) << name;
    }
}

TEST(ReaderFactoryTest, TextAndBarReadersResolveInBothProtocols) {
    for (const std::string name : {"LoadingBarReader", "SliderReader", "TextAtlasReader", "TextBMFontReader",
                                   "TextReader", "TextFieldReader"}) {
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        EXPECT_NE(dynamic_cast<studio::NodeReaderProtocol*>(object), nullptr) << name;
        EXPECT_NE(dynamic_cast<studio::WidgetReaderProtocol*>(object), nullptr) << name;
    }
}

// The audio component registers itself too; this program names no class of
// the editor animation.
TEST(ReaderFactoryTest, TheAudioComponentResolvesByItsName) {
    Ref* object = ObjectFactory::getInstance()->createObject("ComAudio");
    ASSERT_NE(object, nullptr);
    auto* component = dynamic_cast<Component*>(object);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "ComAudio");
}

}  // namespace
}  // namespace tessel
