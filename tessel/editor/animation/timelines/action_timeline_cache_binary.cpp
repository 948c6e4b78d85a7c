// Timelines of binary scene files: the action table at root slot 4, its
// tracks and key frames, and the named ranges at root slot 5.
#include <functional>
#include <string>

#include "tessel/core/data.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/editor/animation/timelines/timeline_generated.h"

namespace studio {
namespace timeline {

namespace {

// Verifier limits: the timeline tables nest five deep; the table count
// bounds the work a file can ask for.
constexpr flatbuffers::uoffset_t kMaxTableDepth = 64;
constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

// Absent strings read as empty, so callers test emptiness instead of null.
std::string stringOf(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

// A plain file by its full path when it exists; a sprite frame by its name
// when its sheet exists; empty otherwise.
std::string textureNameOf(const CsbFrameResource* resource) {
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    const std::string path = stringOf(resource->path());
    if (resource->resourceType() == 0) return files->isFileExist(path) ? files->fullPathForFilename(path) : "";
    // For a sprite frame only the sheet named by plistFile is checked; the frame name itself is
    // returned unchanged, not resolved to a path.
    if (resource->resourceType() == 1) return files->isFileExist(stringOf(resource->plistFile())) ? path : "";
    return "";
}

// The common fields of every per-kind frame table.
template <typename Table>
void readCommon(Frame* frame, const Table* table) {
    // Works for any frame table with frameIndex and tween accessors, so every per-kind builder
    // below shares it.
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
}

}  // namespace

ActionTimeline* ActionFileCache::loadActionFromBinaryFile(const std::string& fileName) {
    auto found = _actionsByFile.find(fileName);
    // A hit skips reading the file; a name first cached from JSON returns that JSON action.
    if (found != _actionsByFile.end()) return found->second;

    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    // The name is resolved to a full path for reading, but the cache key stays the name as given.
    const tessel::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull()) {
        tessel::log("ActionFileCache: cannot read scene file %s", fileName.c_str());
        // Failures are not cached, so each later call for the same name tries the file again.
        return nullptr;
    }
    // Verification must pass before GetCsbTimelineRoot, since the generated accessors follow
    // offsets without bounds checks.
    flatbuffers::Verifier verifier(data.getBytes(), static_cast<size_t>(data.getSize()), kMaxTableDepth, kMaxTables);
    if (!VerifyCsbTimelineRootBuffer(verifier)) {
        tessel::log("ActionFileCache: %s is not a valid scene file", fileName.c_str());
        return nullptr;
    }
    const CsbTimelineRoot* root = GetCsbTimelineRoot(data.getBytes());
    const CsbTimelineAction* actionTable = root->action();
    // A valid file without an action table is also left uncached.
    if (!actionTable) {
        tessel::log("ActionFileCache: %s has no timeline", fileName.c_str());
        return nullptr;
    }

    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    action->setDuration(actionTable->duration());
    action->setTimeSpeed(actionTable->speed());
    // Ranges come from the root, not from the action table, and a repeated name keeps its first
    // range.
    if (const auto* ranges = root->animationList()) {
        for (const CsbAnimationInfo* info : *ranges) {
            // Names are copied into std::string, so nothing built here points into data, which is
            // freed when this function returns.
            action->addAnimationRange(AnimationRange{stringOf(info->name()), info->startIndex(), info->endIndex()});
        }
    }
    if (const auto* tracks = actionTable->timelines()) {
        for (const CsbTimeline* trackTable : *tracks) {
            // Tracks without a property are dropped; tracks of an unknown property still join the
            // action, empty.
            if (Timeline* track = loadTimelineFromBinary(trackTable)) action->addTimeline(track);
        }
    }
    // The returned pointer is the cached action itself; createAction clones it before handing it
    // out.
    store(fileName, action);
    return action;
}

void ActionFileCache::loadEasingFromBinary(Frame* frame, const CsbEasingData* easing) {
    // The tween type is set whenever easing data exists, even when it has no points.
    frame->setTweenType(easing->type());
    if (const auto* points = easing->points()) {
        // Points are flattened as x0, y0, x1, y1 and so on, so two points give four parameters;
        // without a points vector the frame's parameters are left as they were.
        std::vector<float> parameters;
        parameters.reserve(points->size() * 2);
        for (const CsbFramePoint* point : *points) {
            parameters.push_back(point->x());
            parameters.push_back(point->y());
        }
        frame->setEasingParameters(parameters);
    }
}

Timeline* ActionFileCache::loadTimelineFromBinary(const CsbTimeline* trackTable) {
    const std::string property = stringOf(trackTable->property());
    // A track without a property name returns null and is left out of the action.
    if (property.empty()) return nullptr;
    Timeline* track = Timeline::create();
    if (!track) return nullptr;
    track->setActionTag(trackTable->actionTag());
    const auto* frames = trackTable->frames();
    // A track without frames is still returned, empty, so its tag still gets an entry in the
    // action.
    if (!frames) return track;

    // Builds one frame from its frame table, or null when the table lacks
    // what the property needs.
    std::function<Frame*(const CsbTimelineFrame*)> build;
    // build is chosen once from the property, then run on every frame table; each builder reads
    // only its own kind's table field and returns null when that field is absent.
    if (property == "VisibleForFrame") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbBoolFrame* t = f->boolFrame();
            // The frame is created only when the bool table exists, so t is never read as null
            // below.
            VisibleFrame* frame = t ? VisibleFrame::create() : nullptr;
            if (!frame) return nullptr;
            frame->setVisible(t->value());
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "Position") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbPointFrame* t = f->pointFrame();
            // Both the point table and its position must be present before a frame is made.
            PositionFrame* frame = t && t->position() ? PositionFrame::create() : nullptr;
            if (!frame) return nullptr;
            frame->setPosition(tessel::Vec2(t->position()->x(), t->position()->y()));
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        // Three kinds share the scale frame table.
        const int kind = property == "Scale" ? 0 : property == "RotationSkew" ? 1 : 2;
        // kind is captured by value, 0 for Scale, 1 for RotationSkew and 2 for AnchorPoint, and
        // each reads the same x and y pair.
        build = [kind](const CsbTimelineFrame* f) -> Frame* {
            const CsbScaleFrame* t = f->scaleFrame();
            if (!t || !t->scale()) return nullptr;
            const float x = t->scale()->x(), y = t->scale()->y();
            Frame* frame = nullptr;
            if (kind == 0) {
                ScaleFrame* scale = ScaleFrame::create();
                if (scale) scale->setScaleX(x), scale->setScaleY(y);
                frame = scale;
            } else if (kind == 1) {
                RotationSkewFrame* skew = RotationSkewFrame::create();
                // For rotation the pair is stored as skew X and skew Y.
                if (skew) skew->setSkewX(x), skew->setSkewY(y);
                frame = skew;
            } else {
                AnchorPointFrame* anchor = AnchorPointFrame::create();
                if (anchor) anchor->setAnchorPoint(tessel::Vec2(x, y));
                frame = anchor;
            }
            // A failed create in any branch ends here as a dropped frame.
            if (!frame) return nullptr;
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "CColor") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbColorFrame* t = f->colorFrame();
            ColorFrame* frame = t && t->color() ? ColorFrame::create() : nullptr;
            if (!frame) return nullptr;
            // Only the red, green and blue channels are read from the color table.
            frame->setColor(tessel::ColorRGB(t->color()->r(), t->color()->g(), t->color()->b()));
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "FrameEvent") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbEventFrame* t = f->eventFrame();
            EventFrame* frame = t ? EventFrame::create() : nullptr;
            if (!frame) return nullptr;
            const std::string name = stringOf(t->value());
            // An empty event name leaves the frame's event unset instead of setting an empty
            // string.
            if (!name.empty()) frame->setEvent(name);
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "FileData") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbTextureFrame* t = f->textureFrame();
            TextureFrame* frame = t && t->textureFile() ? TextureFrame::create() : nullptr;
            if (!frame) return nullptr;
            // A texture that cannot be found gives an empty name, and the frame is still added.
            frame->setTextureName(textureNameOf(t->textureFile()));
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "Alpha") {
        // Opacity frames never read their easing: they always tween linearly.
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbIntFrame* t = f->intFrame();
            AlphaFrame* frame = t ? AlphaFrame::create() : nullptr;
            if (!frame) return nullptr;
            // Only the low eight bits are kept: 300 becomes 44 and -1 becomes 255.
            frame->setAlpha(static_cast<uint8_t>(t->value() & 0xFF));
            readCommon(frame, t);
            return frame;
        };
    } else if (property == "ZOrder") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbIntFrame* t = f->intFrame();
            ZOrderFrame* frame = t ? ZOrderFrame::create() : nullptr;
            if (!frame) return nullptr;
            // The z-order value is used as read, without masking.
            frame->setZOrder(t->value());
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else if (property == "ActionValue") {
        build = [](const CsbTimelineFrame* f) -> Frame* {
            const CsbInnerActionFrame* t = f->innerActionFrame();
            InnerActionFrame* frame = t ? InnerActionFrame::create() : nullptr;
            if (!frame) return nullptr;
            frame->setInnerActionType(t->innerActionType());
            frame->setSingleFrameIndex(t->singleFrameIndex());
            // Binary inner-action frames always select by animation name, even when the stored
            // name is empty.
            frame->setUseAnimationName(true);
            frame->setAnimationName(stringOf(t->animationName()));
            readCommon(frame, t);
            if (t->easingData()) loadEasingFromBinary(frame, t->easingData());
            return frame;
        };
    } else {
        // Unknown properties give an empty track, which does nothing.
        return track;
    }

    // Frames are added in file order; a null from build is logged with the property and skipped.
    for (const CsbTimelineFrame* frameTable : *frames) {
        Frame* frame = build(frameTable);
        if (!frame) {
            tessel::log("ActionFileCache: a \"%s\" key frame without its value is dropped", property.c_str());
            continue;
        }
        track->addFrame(frame);
    }
    return track;
}

}  // namespace timeline
}  // namespace studio
