/*
 * Builds the timeline part of a binary scene from a Timeline element into the caller's
 * FlatBufferBuilder. compileTimeline reads duration and speed, hands each Track to compileTrack
 * and collects each Range; compileTrack checks the frame order and hands each Frame to
 * compileFrame, which picks the frame table by the track's Property. The small readers parse
 * optional attributes with defaults and fail with a message that starts with the element's line.
 * As FlatBuffers requires, every nested object (strings, easing, vectors) is created before the
 * table that refers to it.
 */
#include "timeline_compiler.h"

#include <cstring>
#include <vector>

#include <tinyxml2.h>

#include "tessel/editor/loader/common_options.h"

namespace tessel {
namespace scenecompiler {

namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

std::string at(const tinyxml2::XMLElement* e) { return "line " + std::to_string(e->GetLineNum()) + ": "; }

// An absent attribute leaves fallback in value and succeeds; a present one that tinyxml2 cannot
// parse as an integer fails.
bool readInt(const tinyxml2::XMLElement* e, const char* name, int fallback, int& value, std::string& error) {
    value = fallback;
    if (!e->Attribute(name)) return true;
    if (e->QueryIntAttribute(name, &value) == tinyxml2::XML_SUCCESS) return true;
    error = at(e) + name + " is not an integer";
    return false;
}

bool readFloat(const tinyxml2::XMLElement* e, const char* name, float fallback, float& value, std::string& error) {
    value = fallback;
    if (!e->Attribute(name)) return true;
    if (e->QueryFloatAttribute(name, &value) == tinyxml2::XML_SUCCESS) return true;
    error = at(e) + name + " is not a number";
    return false;
}

// Only the exact spellings True and False are accepted; "true" or "1" is an error.
bool readBool(const tinyxml2::XMLElement* e, const char* name, bool fallback, bool& value, std::string& error) {
    value = fallback;
    const char* text = e->Attribute(name);
    if (!text) return true;
    if (std::strcmp(text, "True") == 0 || std::strcmp(text, "False") == 0) {
        value = std::strcmp(text, "True") == 0;
        return true;
    }
    error = at(e) + name + " must be True or False";
    return false;
}

// The range is checked on the int before narrowing, so R="300" is an error rather than wrapping to
// 44.
bool readByte(const tinyxml2::XMLElement* e, const char* name, int fallback, uint8_t& value, std::string& error) {
    int v = 0;
    if (!readInt(e, name, fallback, v, error)) return false;
    if (v < 0 || v > 255) {
        error = at(e) + name + " must lie from 0 to 255";
        return false;
    }
    value = static_cast<uint8_t>(v);
    return true;
}

// Without an Easing child, easing stays a null offset and the frame carries no easing table;
// Points are kept in document order, and with none the points vector is left out.
bool readEasing(const tinyxml2::XMLElement* frame, FlatBufferBuilder& b, Offset<studio::CsbEasingData>& easing,
                std::string& error) {
    const tinyxml2::XMLElement* e = frame->FirstChildElement("Easing");
    if (!e) return true;
    int type = 0;
    if (!readInt(e, "Type", 0, type, error)) return false;
    std::vector<studio::CsbFramePoint> points;
    for (const tinyxml2::XMLElement* p = e->FirstChildElement("Point"); p; p = p->NextSiblingElement("Point")) {
        float x = 0, y = 0;
        if (!readFloat(p, "X", 0, x, error) || !readFloat(p, "Y", 0, y, error)) return false;
        points.emplace_back(x, y);
    }
    auto pointVector = points.empty() ? 0 : b.CreateVectorOfStructs(points);
    easing = studio::CreateCsbEasingData(b, type, pointVector);
    return true;
}

bool readPlayMode(const tinyxml2::XMLElement* e, int& mode, std::string& error) {
    const char* text = e->Attribute("PlayMode");
    // A missing PlayMode means PlayLooped; the three names map to 0, 1 and 2.
    if (!text || std::strcmp(text, "PlayLooped") == 0) mode = 0;
    else if (std::strcmp(text, "PlayOnce") == 0) mode = 1;
    else if (std::strcmp(text, "HoldFrame") == 0) mode = 2;
    else {
        error = at(e) + "PlayMode must be PlayLooped, PlayOnce or HoldFrame";
        return false;
    }
    return true;
}

// One key frame of a track whose property is `property`.
bool compileFrame(const std::string& property, const tinyxml2::XMLElement* e, FlatBufferBuilder& b,
                  Offset<studio::CsbTimelineFrame>& result, std::string& error) {
    int index = 0;
    bool tween = true;
    // Index defaults to 0 and Tween to true.
    if (!readInt(e, "Index", 0, index, error) || !readBool(e, "Tween", true, tween, error)) return false;
    if (index < 0) {
        error = at(e) + "Index must not be negative";
        return false;
    }
    Offset<studio::CsbEasingData> easing;
    if (!readEasing(e, b, easing, error)) return false;

    if (property == "Position" || property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        // Missing coordinates default per property: Scale 1, AnchorPoint 0.5, Position and
        // RotationSkew 0, so an empty Scale frame is (1, 1).
        const float fallback = property == "Scale" ? 1.0f : property == "AnchorPoint" ? 0.5f : 0.0f;
        float x = 0, y = 0;
        if (!readFloat(e, "X", fallback, x, error) || !readFloat(e, "Y", fallback, y, error)) return false;
        const studio::CsbFramePoint point(x, y);
        if (property == "Position") {
            auto frame = studio::CreateCsbPointFrame(b, index, tween, &point, easing);
            result = studio::CreateCsbTimelineFrame(b, frame);
        } else {
            auto frame = studio::CreateCsbScaleFrame(b, index, tween, &point, easing);
            // CreateCsbTimelineFrame takes one field per frame kind in a fixed order; the zeros
            // fill the earlier fields so each frame sets exactly one, and Scale, RotationSkew and
            // AnchorPoint all share the scale frame field.
            result = studio::CreateCsbTimelineFrame(b, 0, frame);
        }
        return true;
    }
    if (property == "CColor") {
        uint8_t r = 255, g = 255, bl = 255, a = 255;
        if (!readByte(e, "R", 255, r, error) || !readByte(e, "G", 255, g, error) ||
            !readByte(e, "B", 255, bl, error) || !readByte(e, "A", 255, a, error)) {
            return false;
        }
        // The colour struct takes alpha first, then red, green and blue; every channel defaults to
        // 255.
        const studio::CsbFrameColor color(a, r, g, bl);
        auto frame = studio::CreateCsbColorFrame(b, index, tween, &color, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, frame);
        return true;
    }
    if (property == "FileData") {
        if (!e->FirstChildElement("TextureFile")) {
            error = at(e) + "a FileData frame needs a TextureFile element";
            return false;
        }
        // With the TextureFile child present, readResource reads its path, plist and, since
        // readType is true, its type.
        const studio::ResourceValues values = studio::readResource(e, "TextureFile", /*readType=*/true);
        auto path = b.CreateString(values.path);
        auto plist = b.CreateString(values.plist);
        auto resource = studio::CreateCsbFrameResource(b, path, plist, values.type);
        auto frame = studio::CreateCsbTextureFrame(b, index, tween, resource, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, 0, frame);
        return true;
    }
    if (property == "FrameEvent") {
        // A missing Value gives an empty event name.
        auto name = b.CreateString(e->Attribute("Value") ? e->Attribute("Value") : "");
        auto frame = studio::CreateCsbEventFrame(b, index, tween, name, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, 0, 0, frame);
        return true;
    }
    if (property == "Alpha" || property == "ZOrder") {
        int value = 0;
        // Alpha defaults to 255 and ZOrder to 0; neither value is range checked.
        if (!readInt(e, "Value", property == "Alpha" ? 255 : 0, value, error)) return false;
        auto frame = studio::CreateCsbIntFrame(b, index, tween, value, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, 0, 0, 0, frame);
        return true;
    }
    if (property == "VisibleForFrame") {
        bool value = true;
        if (!readBool(e, "Value", true, value, error)) return false;
        auto frame = studio::CreateCsbBoolFrame(b, index, tween, value, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, 0, 0, 0, 0, frame);
        return true;
    }
    if (property == "ActionValue") {
        int mode = 0, single = 0;
        if (!readPlayMode(e, mode, error) || !readInt(e, "SingleFrameIndex", 0, single, error)) return false;
        // A missing AnimationName is stored as an empty string, and SingleFrameIndex defaults to
        // 0.
        auto name = b.CreateString(e->Attribute("AnimationName") ? e->Attribute("AnimationName") : "");
        auto frame = studio::CreateCsbInnerActionFrame(b, index, tween, mode, name, single, easing);
        result = studio::CreateCsbTimelineFrame(b, 0, 0, 0, 0, 0, 0, 0, frame);
        return true;
    }
    // An unknown property fails only at the track's first frame; a track without frames is written
    // with whatever Property it names.
    error = at(e) + "unknown track property \"" + property + "\"";
    return false;
}

// Compiles one Track element into a CsbTimeline table; ActionTag defaults to 0 and every child
// must be a Frame.
bool compileTrack(const tinyxml2::XMLElement* e, FlatBufferBuilder& b, Offset<studio::CsbTimeline>& result,
                  std::string& error) {
    const char* propertyText = e->Attribute("Property");
    if (!propertyText || !*propertyText) {
        error = at(e) + "a Track without a Property";
        return false;
    }
    const std::string property = propertyText;
    int tag = 0;
    if (!readInt(e, "ActionTag", 0, tag, error)) return false;
    std::vector<Offset<studio::CsbTimelineFrame>> frames;
    int previous = -1;
    for (const tinyxml2::XMLElement* f = e->FirstChildElement(); f; f = f->NextSiblingElement()) {
        if (std::strcmp(f->Name(), "Frame") != 0) {
            error = at(f) + "unexpected <" + f->Name() + "> in Track (only Frame)";
            return false;
        }
        Offset<studio::CsbTimelineFrame> frame;
        if (!compileFrame(property, f, b, frame, error)) return false;
        // The runtime searches rely on ascending key frames.
        const int index = f->IntAttribute("Index", 0);
        if (index <= previous) {
            error = at(f) + "frames must be in ascending Index order";
            return false;
        }
        previous = index;
        frames.push_back(frame);
    }
    // The Property text becomes the track's name in the file.
    auto name = b.CreateString(property);
    auto frameVector = b.CreateVector(frames);
    result = studio::CreateCsbTimeline(b, name, tag, frameVector);
    return true;
}

}  // namespace

// With a null timeline this still writes an action with no tracks, duration 0 and speed 1, and
// leaves ranges as a null offset. Tracks and Ranges may be mixed in any order; each list keeps
// document order.
bool compileTimeline(const tinyxml2::XMLElement* timeline, FlatBufferBuilder& builder,
                     Offset<studio::CsbTimelineAction>& action,
                     Offset<flatbuffers::Vector<Offset<studio::CsbAnimationInfo>>>& ranges, std::string& error) {
    int duration = 0;
    float speed = 1.0f;
    std::vector<Offset<studio::CsbTimeline>> tracks;
    std::vector<Offset<studio::CsbAnimationInfo>> rangeList;
    if (timeline) {
        if (!readInt(timeline, "Duration", 0, duration, error) || !readFloat(timeline, "Speed", 1.0f, speed, error)) {
            return false;
        }
        for (const tinyxml2::XMLElement* e = timeline->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::strcmp(e->Name(), "Track") == 0) {
                Offset<studio::CsbTimeline> track;
                if (!compileTrack(e, builder, track, error)) return false;
                tracks.push_back(track);
            } else if (std::strcmp(e->Name(), "Range") == 0) {
                int start = 0, end = 0;
                // Start and End default to 0, and a missing Name gives an empty range name.
                if (!readInt(e, "Start", 0, start, error) || !readInt(e, "End", 0, end, error)) return false;
                auto name = builder.CreateString(e->Attribute("Name") ? e->Attribute("Name") : "");
                rangeList.push_back(studio::CreateCsbAnimationInfo(builder, name, start, end));
            } else {
                error = at(e) + "unexpected <" + e->Name() + "> in Timeline (Track or Range)";
                return false;
            }
        }
    }
    auto trackVector = builder.CreateVector(tracks);
    // The speed is written even when it equals the table default, so what
    // the file says never depends on the schema's defaults.
    builder.ForceDefaults(true);
    action = studio::CreateCsbTimelineAction(builder, duration, speed, trackVector);
    // Defaults are forced only for the action table, so later tables in the same builder leave out
    // default values again.
    builder.ForceDefaults(false);
    // With no Range elements the offset stays 0, so the root is written without a ranges vector.
    ranges = rangeList.empty() ? 0 : builder.CreateVector(rangeList);
    return true;
}

}  // namespace scenecompiler
}  // namespace tessel
