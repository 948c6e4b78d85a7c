// A widget resized while one of its children, answering its own resize,
// takes itself or a sibling out (and lets it go): the resize reaches every
// child still there, once, and none that is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessel/ui/widget.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAreArray;

// A child that tells of its resizes, and may act on them.
class Resized : public Widget {
public:
    static Resized* create(const std::string& name, std::vector<std::string>* heard) {
        auto* w = new Resized();
        w->init();
        w->autorelease();
        w->setName(name);
        w->_heard = heard;
        return w;
    }
    std::function<void(Resized*)> onResize;

protected:
    void onSizeChanged() override {
        Widget::onSizeChanged();
        if (!_heard) return;  // while it is made
        _heard->push_back(getName());
        if (onResize) {
            const auto act = onResize;
            onResize = nullptr;
            act(this);
        }
    }

private:
    std::vector<std::string>* _heard = nullptr;
};

class ResizeChangesChildren : public test::UiTest {};

TEST_F(ResizeChangesChildren, TheResizeReachesTheChildrenStillThere) {
    struct Case {
        const char* name;
        std::function<void(Resized* self, Widget* parent)> act;  // done by the first child
        std::vector<std::string> resized;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"NothingChanges", [](Resized*, Widget*) {}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"TakesItselfOut", [](Resized* self, Widget*) { self->removeFromParent(); }, {"a", "b", "c"}, {"b", "c"}},
        {"TakesASiblingOut", [](Resized*, Widget* parent) { parent->removeChildByName("b"); }, {"a", "c"}, {"a", "c"}},
        {"TakesItAllOut", [](Resized*, Widget* parent) { parent->removeAllChildren(); }, {"a"}, {}},
        {"AddsASibling",
         [](Resized*, Widget* parent) { parent->addChild(Resized::create("d", nullptr)); },
         {"a", "b", "c"},
         {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        Widget* parent = Widget::create();
        parent->setIgnoreSize(false);
        scene->addChild(parent);
        for (const char* name : {"a", "b", "c"}) parent->addChild(Resized::create(name, &heard));
        stepFrame();  // the parent alone holds its children
        heard.clear();
        static_cast<Resized*>(parent->getChildByName("a"))->onResize = [&c, parent](Resized* self) {
            c.act(self, parent);
        };
        parent->setContentSize(Size(30, 20));
        EXPECT_THAT(heard, ElementsAreArray(c.resized));
        std::vector<std::string> left;
        for (Node* child : parent->getChildren()) left.push_back(child->getName());
        EXPECT_THAT(left, ElementsAreArray(c.left));
        parent->removeFromParent();
        stepFrame();
    }
}

}  // namespace
}  // namespace ui
}  // namespace tessel
