/*
 * Creates a fresh director for each test and tears it down, and implements the probe action and
 * probe node. The probes append their steps, draws and deaths to whatever vector g_events points
 * at. SetUp aims g_events at the test's own events, and TearDown clears it only after the pool and
 * director are gone, so deaths during teardown are still noted.
 */
#include "scene_fixture.h"

#include <new>

namespace tessel {
namespace test {

std::vector<std::string>* g_events = nullptr;

void SceneTest::SetUp() {
    g_events = &events;
    director = Director::getInstance();
}

void SceneTest::TearDown() {
    clearPool();
    // A test may have purged the director itself; a fresh one goes as well.
    Director::getInstance()->purgeDirector();
    clearPool();
    AutoreleasePoolStack::destroyInstance();
    g_events = nullptr;
}

void SceneTest::clearPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

ProbeAction* ProbeAction::create(const std::string& name, int doneAfter) {
    auto* action = new (std::nothrow) ProbeAction();
    action->_probeName = name;
    action->_doneAfter = doneAfter;
    action->autorelease();
    return action;
}

void ProbeAction::step(float dt) {
    note("step:" + _probeName);
    ++_steps;
    _elapsed += dt;
    // The hook runs after the counters advance, so it sees this step already counted in steps()
    // and elapsed().
    if (onStep) onStep(this);
}

ProbeNode* ProbeNode::create(const std::string& name) {
    auto* node = new (std::nothrow) ProbeNode();
    node->init();
    node->setName(name);
    node->autorelease();
    return node;
}

void ProbeNode::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags) {
    lastFlags = flags;
    note("draw:" + getName());
}

}  // namespace test
}  // namespace tessel
