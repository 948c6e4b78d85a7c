#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {
namespace scenecompiler {

// Compiles a scene written as editor XML into the bytes of a binary scene
// file (.csb), through the readers' own converters. The XML is a "Scene"
// element holding one "Node" element, the root; a "Node" names its class in
// "Class" (and optionally a custom class in "CustomClass"), carries the
// attributes and child elements its reader converts, and lists its child
// nodes inside a "Children" element. An optional "Timeline" element beside
// the root node holds the scene's timeline (see timeline_compiler.h). On
// failure `error` says what is wrong and `out` is left empty.
bool compileScene(const std::string& xmlText, std::vector<uint8_t>& out, std::string& error);

// Reads `inputPath`, compiles it and writes `outputPath` (replacing it only
// when compiling succeeded).
bool compileSceneFile(const std::string& inputPath, const std::string& outputPath, std::string& error);

}  // namespace scenecompiler
}  // namespace tessel
