#pragma once

#include <string>

namespace tessel {
class PSParticleSystem3D;
}

namespace studio {

// The particle system of a scene file's 3D particle node: made from the
// script when the file exists and loads; otherwise (a missing script, one
// that yields no system) an empty scripted system, with a log line. Not yet
// started: the reader applies the node's options first. Null only when out
// of memory.
tessel::PSParticleSystem3D* createParticle3DFromScript(const std::string& scriptPath);

}  // namespace studio
