// Particle property lists come from resource files. Whatever the dictionary
// holds, configuring a system from it (with an embedded texture) and running
// a few updates must not crash, overread or allocate without bound.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tessel/content/particle_system.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/file_utils.h"

using namespace tessel;

namespace {

// The simulation alone: drawing needs a GL context.
class Simulation : public ParticleSystem {
public:
    void updateQuadWithParticle(ParticleData* particle, const Vec2& position) override {
        sum += position.x + position.y + particle->size;
    }
    float sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Texture files are looked up on disk by name; keep the lookups inside
    // the embedded data.
    dictionary.erase("textureFileName");
    auto* system = new Simulation();
    if (system->initWithDictionary(dictionary, "") && system->getTotalParticles() <= 4096) {
        for (int frame = 0; frame < 3; ++frame) system->update(0.25f);
    }
    system->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
