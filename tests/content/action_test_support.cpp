/*
 * Implements the action test fixture and the ProgressProbe action. Each test gets the director's
 * action manager, and each node made here is retained by the fixture. runFrames tags the action
 * under test, steps the manager once per delta, and logs "done" the first time the manager no
 * longer holds that tag. TearDown empties the manager, then releases the nodes, then purges the
 * director and the pool. ProgressProbe writes start, progress, stop and death lines into a log the
 * fixture owns.
 */
#include "action_test_support.h"

#include <cstdio>
#include <new>

#include "tessel/scene/node.h"

namespace tessel {
namespace test {

void ActionTest::SetUp() { director = Director::getInstance(); }

// Clears the pool first, so that only the manager and the fixture still hold the actions and
// nodes.
void ActionTest::TearDown() {
    clearPool();
    // The manager's entries retain their nodes and nodes retain the manager:
    // drop the actions first so both can go.
    for (Node* node : nodes) manager()->removeAllActionsFromTarget(node);
    for (Node* node : nodes) node->release();
    nodes.clear();
    director->purgeDirector();
    // Empties the pool again after the purge, before the pool stack itself is destroyed.
    clearPool();
    AutoreleasePoolStack::destroyInstance();
}

Node* ActionTest::makeNode() {
    Node* node = Node::create();
    // Retained so the node outlives pool clears; the matching release is in TearDown.
    node->retain();
    nodes.push_back(node);
    return node;
}

CallFuncN* ActionTest::logCall(const std::string& entry) {
    // Captures the entry by value; it captures `this`, so the callback must not run after the
    // fixture is gone.
    return CallFuncN::create([this, entry](Node*) { log.push_back(entry); });
}

std::vector<std::string> ActionTest::runFrames(FiniteTimeAction* action, const std::vector<float>& deltas) {
    constexpr int kProbeTag = 0x5eed;
    Node* node = makeNode();
    // Only the top-level action carries the tag, so "done" means the manager has dropped the whole
    // action, not one of its members.
    action->setTag(kProbeTag);
    run(action, node);
    clearPool();  // the manager's reference alone keeps the action
    bool done = false;
    for (float dt : deltas) {
        log.push_back("|");
        frame(dt);
        // Checked after every frame but logged only once, at the first frame without the action.
        if (!done && !manager()->getActionByTag(kProbeTag, node)) {
            done = true;
            log.push_back("done");
        }
    }
    manager()->removeAllActionsFromTarget(node);  // unfinished ones end with the run
    std::vector<std::string> seen;
    for (const std::string& entry : log)
        if (entry.compare(0, 5, "dead:") != 0) seen.push_back(entry);
    return seen;
}

void ActionTest::clearPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

ProgressProbe* ProgressProbe::create(const std::string& name, float duration, std::vector<std::string>* log) {
    // Autoreleased below, so the current pool holds the first reference until clearPool or a
    // manager takes it.
    auto* probe = new (std::nothrow) ProgressProbe();
    probe->initWithDuration(duration);
    probe->_name = name;
    probe->_log = log;
    probe->autorelease();
    return probe;
}

ProgressProbe::~ProgressProbe() {
    // Lets tests see when the last reference went, even after runFrames has filtered deaths out.
    if (_log) _log->push_back("dead:" + _name);
}

void ProgressProbe::startWithTarget(Node* target) {
    // The base start runs first, which resets elapsed time, and then the start is logged.
    ActionInterval::startWithTarget(target);
    if (_log) _log->push_back("start:" + _name);
}

void ProgressProbe::stop() {
    // Logs before the base stop, so "stop:" precedes any death that the stop might cause.
    if (_log) _log->push_back("stop:" + _name);
    ActionInterval::stop();
}

void ProgressProbe::update(float t) {
    // Records the progress exactly as given, with no clamping or rounding, for the tests that
    // compare it pointwise.
    _progress.push_back(t);
    if (_log) _log->push_back(_name + ":" + num(t));
}

// "%g" uses six significant digits: 0.2f prints as "0.2", 1.0f as "1" and 0.5f as "0.5".
std::string num(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace test
}  // namespace tessel
