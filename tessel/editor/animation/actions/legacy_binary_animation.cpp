// The editor action lists and the audio component read from the legacy
// binary tree; their JSON halves are in the classes' own files.
#include "tessel/editor/animation/actions/legacy_binary_animation.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tessel/core/string_utils.h"
#include "tessel/editor/animation/actions/action_manager_ex.h"
#include "tessel/editor/animation/shared/binary_json.h"

namespace studio {

namespace {

// An integer value text; text that is no number reads 0 and out-of-range
// numbers saturate.
int intOf(BinaryJsonDocument* document, const BinaryJsonNode& node) {
    const char* text = node.getValue(document);
    errno = 0;
    // strtol reads leading digits and stops at the first non-digit, so "12abc" gives 12 and ""
    // gives 0.
    const long value = std::strtol(text, nullptr, 10);
    // An overflowing value comes back from strtol clamped to the range of long; this then clamps
    // it to int, so "3000000000" gives INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float floatOf(BinaryJsonDocument* document, const BinaryJsonNode& node) {
    return static_cast<float>(tessel::utils::atof(node.getValue(document)));
}

// An exact, case-sensitive comparison of whole keys.
bool is(const char* name, const char* key) { return std::strcmp(name, key) == 0; }

}  // namespace

// Each flag is set only because its row exists, so unlike the JSON reader a row holding the wrong
// kind of value still counts as present. A node with 4 rows or fewer has no file data, and
// serialize refuses it.
void readComAudioBinaryProperties(BinaryJsonDocument* document, BinaryJsonNode* node, ComAudio::Properties& p) {
    const int count = node->getChildNum(document);
    if (count > 1) {
        p.hasClassName = true;
        p.className = node->getChild(document, 1).getValue(document);
    }
    if (count > 2) {
        p.hasName = true;
        p.name = node->getChild(document, 2).getValue(document);
    }
    if (count > 4) {
        const BinaryJsonNode fileData = node->getChild(document, 4);
        p.hasFileData = true;
        const int rows = fileData.getChildNum(document);
        if (rows > 0) {
            p.hasPath = true;
            p.path = fileData.getChild(document, 0).getValue(document);
        }
        // File data with only one or two rows leaves resourceType at -1, and the record is
        // refused.
        if (rows > 2) p.resourceType = intOf(document, fileData.getChild(document, 2));
    }
    if (count > 5) p.loop = intOf(document, node->getChild(document, 5));
}

void ActionManagerEx::loadActionsFromBinary(const std::string& fileName, tessel::Ref* root,
                                            BinaryJsonDocument* document, BinaryJsonNode* node) {
    tessel::Vector<ActionObject*> list;
    if (document && node) {
        const int members = node->getChildNum(document);
        for (int i = 0; i < members; ++i) {
            BinaryJsonNode member = node->getChild(document, i);
            if (!is(member.getName(document), "actionlist")) continue;
            const int count = member.getChildNum(document);
            for (int a = 0; a < count; ++a) {
                BinaryJsonNode entry = member.getChild(document, a);
                ActionObject* object = ActionObject::create();
                // An object that could not be allocated is skipped, and the rest of the list still
                // loads.
                if (!object) continue;
                object->initFromBinary(document, &entry, root);
                list.pushBack(object);
            }
            break;  // the first "actionlist" only
        }
    }
    store(fileName, std::move(list));
}

void ActionObject::initFromBinary(BinaryJsonDocument* document, BinaryJsonNode* node, tessel::Ref* root) {
    if (!document || !node) return;
    bool hasNodes = false;
    // Members are read in file order, and keys other than those tested here are ignored.
    const int members = node->getChildNum(document);
    for (int i = 0; i < members; ++i) {
        BinaryJsonNode member = node->getChild(document, i);
        const char* key = member.getName(document);
        if (is(key, "name")) {
            _name = member.getValue(document);
        } else if (is(key, "loop")) {
            // Only exactly 1 turns looping on; 2 or -1 leave it off.
            _loop = intOf(document, member) == 1;
        } else if (is(key, "unittime")) {
            // Only a stored unit time changes the default of 0.1.
            setUnitTime(floatOf(document, member));
        } else if (is(key, "actionnodelist")) {
            hasNodes = true;
            const int count = member.getChildNum(document);
            for (int n = 0; n < count; ++n) {
                BinaryJsonNode entry = member.getChild(document, n);
                ActionNode* actionNode = ActionNode::create();
                if (!actionNode) continue;
                actionNode->initFromBinary(document, &entry, root);
                addNode(actionNode);
            }
        }
    }
    // Without an "actionnodelist" member the total time stays at 0.
    if (hasNodes) computeTotalTime();
}

void ActionNode::initFromBinary(BinaryJsonDocument* document, BinaryJsonNode* node, tessel::Ref* root) {
    if (!document || !node) {
        // A missing document or node still binds the track to the root, using the tag it already
        // has.
        bindToRoot(root);
        return;
    }
    const int members = node->getChildNum(document);
    for (int i = 0; i < members; ++i) {
        BinaryJsonNode member = node->getChild(document, i);
        const char* key = member.getName(document);
        if (is(key, "ActionTag")) {
            // A later ActionTag overrides an earlier one; the tag is used only by bindToRoot at
            // the end, so its position among the members does not matter.
            _actionTag = intOf(document, member);
            continue;
        }
        if (!is(key, "actionframelist")) continue;
        const int frameCount = member.getChildNum(document);
        for (int f = 0; f < frameCount; ++f) {
            // One frame entry can yield several frames, one for each kind whose closing key it
            // holds, and all of them share the same index and easing.
            BinaryJsonNode frameNode = member.getChild(document, f);
            // Frames are made as their keys are met: index, easing and
            // parameters must come first, and each partner after its mate.
            int index = 0;
            int easing = 0;
            std::vector<float> parameters;
            // A partner that was not read counts as 0, so "scaley" without "scalex" gives a scale
            // x of 0.
            float positionX = 0.0f, scaleX = 0.0f;
            int colorB = -1, colorG = -1;
            // Captures by reference, so each frame takes the index, easing and parameters in
            // effect when its closing key is read.
            auto add = [&](FrameKind kind, ActionFrame* frame) {
                addReadFrame(kind, frame, index, easing, parameters);
            };
            const int fields = frameNode.getChildNum(document);
            for (int k = 0; k < fields; ++k) {
                BinaryJsonNode field = frameNode.getChild(document, k);
                const char* name = field.getName(document);
                if (is(name, "frameid")) {
                    index = intOf(document, field);
                } else if (is(name, "tweenType")) {
                    easing = intOf(document, field);
                } else if (is(name, "tweenParameter")) {
                    // A repeated "tweenParameter" replaces the earlier values instead of adding to
                    // them.
                    parameters.clear();
                    const int values = field.getChildNum(document);
                    for (int v = 0; v < values; ++v) parameters.push_back(floatOf(document, field.getChild(document, v)));
                } else if (is(name, "positionx")) {
                    positionX = floatOf(document, field);
                } else if (is(name, "positiony")) {
                    ActionMoveFrame* frame = ActionMoveFrame::create();
                    if (frame) frame->setPosition(tessel::Vec2(positionX, floatOf(document, field)));
                    // Example: "positionx" 10 followed by "positiony" 20 gives a move frame at
                    // (10, 20); if "positiony" comes first, x is 0. A null frame is still passed
                    // on, and addReadFrame skips it.
                    add(kMove, frame);
                } else if (is(name, "scalex")) {
                    scaleX = floatOf(document, field);
                } else if (is(name, "scaley")) {
                    ActionScaleFrame* frame = ActionScaleFrame::create();
                    if (frame) {
                        frame->setScaleX(scaleX);
                        frame->setScaleY(floatOf(document, field));
                    }
                    add(kScale, frame);
                } else if (is(name, "rotation")) {
                    ActionRotationFrame* frame = ActionRotationFrame::create();
                    if (frame) frame->setRotation(floatOf(document, field));
                    add(kRotation, frame);
                } else if (is(name, "opacity")) {
                    ActionFadeFrame* frame = ActionFadeFrame::create();
                    // Opacity is read as an integer, so "127.9" gives 127.
                    if (frame) frame->setOpacity(intOf(document, field));
                    add(kFade, frame);
                } else if (is(name, "colorb")) {
                    colorB = intOf(document, field);
                } else if (is(name, "colorg")) {
                    colorG = intOf(document, field);
                } else if (is(name, "colorr")) {
                    ActionTintFrame* frame = ActionTintFrame::create();
                    if (frame) {
                        // An unread green or blue counts as -1: 255 as a byte.
                        frame->setColor(tessel::ColorRGB(static_cast<uint8_t>(intOf(document, field) & 0xFF),
                                                         static_cast<uint8_t>(colorG & 0xFF),
                                                         static_cast<uint8_t>(colorB & 0xFF)));
                    }
                    add(kTint, frame);
                }
            }
        }
    }
    // Binding happens after every frame is read, once the final action tag is known.
    bindToRoot(root);
}

}  // namespace studio
