#pragma once

#include <string>

#include <flatbuffers/flatbuffers.h>

#include "tessel/editor/animation/timelines/timeline_generated.h"

namespace tinyxml2 {
class XMLElement;
}

namespace tessel {
namespace scenecompiler {

// The timeline of a scene: the action table (duration, speed, tracks) and
// the named ranges. `timeline` is the scene's optional "Timeline" element;
// without one the action has no tracks, duration 0 and speed 1.
//
//   <Timeline Duration="60" Speed="1.0">
//     <Track Property="Position" ActionTag="3">
//       <Frame Index="0" X="0" Y="0"/>
//       <Frame Index="30" X="100" Y="0" Tween="False">
//         <Easing Type="-1"><Point X="0" Y="0"/><Point X="0.3" Y="1"/>...</Easing>
//       </Frame>
//     </Track>
//     <Range Name="intro" Start="0" End="30"/>
//   </Timeline>
//
// A frame's value depends on the track's property: "Position", "Scale",
// "RotationSkew", "AnchorPoint" take X and Y; "CColor" R, G, B (and A);
// "Alpha", "ZOrder" an integer Value; "VisibleForFrame" a True/False Value;
// "FrameEvent" a string Value; "FileData" a child TextureFile element with
// Type, Path and Plist like a node's FileData; "ActionValue" PlayMode
// (PlayLooped, PlayOnce, HoldFrame), AnimationName and SingleFrameIndex.
// Every frame takes Index (default 0), Tween (True, the default, or False)
// and an optional Easing with a Type (default 0) and control Points.
bool compileTimeline(const tinyxml2::XMLElement* timeline, flatbuffers::FlatBufferBuilder& builder,
                     flatbuffers::Offset<studio::CsbTimelineAction>& action,
                     flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<studio::CsbAnimationInfo>>>& ranges,
                     std::string& error);

}  // namespace scenecompiler
}  // namespace tessel
