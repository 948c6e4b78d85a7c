/*
 * Makes the 3D particle system for a script path. A non-empty path to an existing file is loaded.
 * When the path is empty, the file is missing or loading yields nothing, it writes a log line and
 * returns an empty system instead.
 */
#include "tessel/editor/loader/particle_3d_reader_support.h"

#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace studio {

tessel::PSParticleSystem3D* createParticle3DFromScript(const std::string& scriptPath) {
    if (!scriptPath.empty() && tessel::FileUtils::getInstance()->isFileExist(scriptPath)) {
        if (tessel::PSParticleSystem3D* system = tessel::PSParticleSystem3D::create(scriptPath)) return system;
        tessel::log("Particle3DReader: the particle script %s gives no system; the node stays empty",
                    scriptPath.c_str());
    } else {
        tessel::log("Particle3DReader: no particle script %s; the node stays empty", scriptPath.c_str());
    }
    return tessel::PSParticleSystem3D::create();
}

}  // namespace studio
