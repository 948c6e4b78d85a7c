#pragma once

// Steps the three armature file readers share. Internal to the readers.
#include <string>

#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/editor/animation/armatures/datas_movement.h"

namespace studio {

struct DataInfo;

namespace armature_reading {

// Versions of the JSON and binary forms at which older rules stop.
constexpr float kVersionFrameIndex = 0.3f;    // frame lengths instead of frame indices below
constexpr float kVersionSkewUnwrap = 1.0f;     // skews unwrapped below
constexpr float kVersionColorReading = 1.1f;  // colour as a "color" member from here on

// Limits far above what the editor writes. A file beyond one is read in
// part, with a log line: a few bytes of file make a record of hundreds.
// Key frames one movement bone keeps (the rest of its frames are left out).
constexpr int kMaxFramesPerMovementBone = 65536;
// Records of every kind one file adds together: bones, displays, movements,
// movement bones, frames, textures, contours and their corners.
constexpr int kMaxRecordsPerFile = 1 << 17;

// Counts one more record against the file's budget: false (with one log
// line per file) once the budget is spent.
bool takeRecord(DataInfo& info);
// Whether the movement bone may take another frame: false (with one log
// line per movement bone) once it holds kMaxFramesPerMovementBone.
bool roomForFrame(const MovementBoneData& movementBoneData, const DataInfo& info);

// The nearest int: numbers outside the 32-bit range saturate, NaN gives 0.
int saturatingInt(double value);
// a + b without leaving the 32-bit range.
int saturatingAdd(int a, int b);
// A double as the nearest float (beyond the float range: infinity).
float narrowToFloat(double value);
// Decimal text as an int the way sscanf("%d") reads it, saturating; false
// (and `out` unchanged) when no digits start the text.
bool parseInt(const char* text, int& out);
// The same, 0 when there are no digits.
int parseIntOrZero(const char* text);

// From the last frame backwards: a skew jump of more than pi between two
// neighbouring frames turns the earlier frame by a whole turn.
void unwrapSkews(MovementBoneData* movementBoneData);
// Appends a copy of the last frame, placed at the bone's duration.
void addClosingFrame(MovementBoneData* movementBoneData);

// The path without the text from its last '.'.
std::string stripExtension(const std::string& path);

// Hands the records to the registry under their names and this file.
void registerArmature(ArmatureData* data, const DataInfo& dataInfo);
void registerAnimation(AnimationData* data, const DataInfo& dataInfo);
void registerTexture(TextureData* data, const DataInfo& dataInfo);
// The plist and image of one "config_file_path" entry (stem beside the file).
void addSpriteSheet(const std::string& configEntry, const DataInfo& dataInfo, bool checkFiles);

}  // namespace armature_reading
}  // namespace studio
