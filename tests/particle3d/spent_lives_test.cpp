// No particle is drawn with its life spent: every particle script of the
// fuzz corpus, and every script the particle tests of this program wrote,
// run frame by frame (seed 7, step 0.05 s, 200 frames, a restart at frame
// 60); after each frame no live visual particle of any technique or emitted
// copy may be drawn past its life (see countLives). The scripts the tests wrote
// are run once all tests are done; set TESSEL_PARTICLE_SCRIPTS_OUT to a
// folder to keep a copy of them there.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "support/scratch_dir.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

constexpr float kStep = 0.05f;
constexpr int kFrames = 200;
constexpr int kRestartAt = 60;

// Rides every particle as a behaviour template (copies of techniques clone
// it too) and marks the frame in which the walk last processed the particle.
class WalkMark : public PSBehaviour {
public:
    static WalkMark* create() {
        auto* mark = new WalkMark();
        mark->autorelease();
        return mark;
    }
    void updateBehaviour(PSParticle3D* particle, float) override {
        walkedIn()[particle] = currentFrame();
        lifeWhenWalked()[particle] = particle->timeToLive;
    }
    PSBehaviour* clone() override {
        WalkMark* copy = create();
        copyAttributesTo(copy);
        return copy;
    }
    static int& currentFrame() {
        static int frame = 0;
        return frame;
    }
    static std::map<const PSParticle3D*, int>& walkedIn() {
        static std::map<const PSParticle3D*, int> frames;
        return frames;
    }
    // The time to live each particle had when last walked, before the
    // observers' handlers.
    static std::map<const PSParticle3D*, float>& lifeWhenWalked() {
        static std::map<const PSParticle3D*, float> lives;
        return lives;
    }
};

struct SpentLives {
    long particleFrames = 0;  // live visual particles summed over the frames
    long spent = 0;           // those drawn past their life
    int firstSpentFrame = -1;
    // The frame in which each pooled object was last drawn without a walk.
    std::map<const PSParticle3D*, int> drawnUnwalkedIn;
};

// A walked particle is drawn with 0 or more left (0: its life ends with the
// frame), and not with 0 or less when the step alone left it more: then a
// handler spent its life (an expiry), and it is drawn after it ended. One not
// walked in the frame may be drawn with life left (emitted
// after its pool's walk: a spark of a carried emitter, a placement into a
// technique updated before); not with none, and not again in the next frame
// without a walk: then it is kept from the walk that would end its life.
void countLives(PSParticleSystem3D* technique, int frame, SpentLives& lives) {
    for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
        const auto* particle = static_cast<PSParticle3D*>(base);
        ++lives.particleFrames;
        const auto walked = WalkMark::walkedIn().find(particle);
        const bool walkedNow = walked != WalkMark::walkedIn().end() && walked->second == frame;
        bool spent = particle->timeToLive < 0.0f;
        if (walkedNow && particle->timeToLive <= 0.0f) {
            spent = spent || WalkMark::lifeWhenWalked()[particle] - kStep > 0.0f;
        }
        if (!walkedNow) {
            const auto before = lives.drawnUnwalkedIn.find(particle);
            const bool unwalkedBefore = before != lives.drawnUnwalkedIn.end() && before->second == frame - 1;
            spent = spent || particle->timeToLive <= 0.0f || unwalkedBefore;
            lives.drawnUnwalkedIn[particle] = frame;
        }
        if (spent) {
            ++lives.spent;
            if (lives.firstSpentFrame < 0) lives.firstSpentFrame = frame;
        }
    }
    for (auto& entry : technique->getEmittedTechniquePool()) {
        for (Particle3D* carrier : entry.second.getActiveDataList()) {
            if (auto* copy = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(carrier)->entity)) {
                countLives(copy, frame, lives);
            }
        }
    }
}

void resetScripting() {
    resetLoadedMaterialFolders();
    Director::getInstance()->purgeDirector();
    PSTranslateManager::destroyInstance();
    PSScriptCompiler::destroyInstance();
    PSMaterialCache::destroyInstance();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    FileUtils::destroyInstance();
}

SpentLives runScript(const std::string& path) {
    SpentLives lives;
    getRandomEngine().seed(7);
    srand(7);
    PSParticleSystem3D* system = PSParticleSystem3D::create(path);
    WalkMark::walkedIn().clear();
    WalkMark::lifeWhenWalked().clear();
    if (system) {
        for (Node* child : system->getChildren()) {
            if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
                technique->addBehaviourTemplate(WalkMark::create());
            }
        }
        system->startParticleSystem();
        for (int frame = 0; frame < kFrames; ++frame) {
            WalkMark::currentFrame() = frame;
            if (frame == kRestartAt) system->startParticleSystem();
            system->update(kStep);
            for (Node* child : system->getChildren()) {
                if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->update(kStep);
            }
            for (Node* child : system->getChildren()) {
                if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) countLives(technique, frame, lives);
            }
        }
    }
    resetScripting();
    return lives;
}

std::string verdict(const std::string& name, const SpentLives& lives) {
    if (lives.spent == 0) return "";
    return name + ": " + std::to_string(lives.spent) + " of " + std::to_string(lives.particleFrames) +
           " particle-frames drawn with their life spent, the first in frame " +
           std::to_string(lives.firstSpentFrame) + "\n";
}

// The scripts the tests of this program write, in order, each once.
std::vector<std::string>& writtenScripts() {
    static std::vector<std::string> scripts;
    return scripts;
}

void recordScript(const std::string& relative, const std::string& content) {
    if (relative.size() < 3 || relative.compare(relative.size() - 3, 3, ".pu") != 0) return;
    static std::set<std::string> seen;
    if (seen.insert(content).second) writtenScripts().push_back(content);
}

class WrittenScriptsLiveWithinTheirTime : public ::testing::Environment {
public:
    void TearDown() override {
        testing::ScratchDir dir;
        const char* keep = std::getenv("TESSEL_PARTICLE_SCRIPTS_OUT");
        std::string complaints;
        int index = 0;
        for (const std::string& script : writtenScripts()) {
            const std::string name = "written" + std::to_string(index++) + ".pu";
            if (keep && keep[0]) {
                std::filesystem::create_directories(keep);
                std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << script;
            }
            complaints += verdict(name, runScript(dir.write("scripts/" + name, script)));
        }
        EXPECT_EQ(complaints, "") << "of the " << writtenScripts().size() << " scripts the particle tests wrote";
    }
};

[[maybe_unused]] const bool kRecording = [] {
    testing::ScratchDir::writeObserver() = &recordScript;
    ::testing::AddGlobalTestEnvironment(new WrittenScriptsLiveWithinTheirTime());
    return true;
}();

TEST(SpentLivesTest, CorpusScriptsDrawNoParticleWithItsLifeSpent) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "TESSEL_SOURCE_DIR not set";
    const std::filesystem::path corpus = std::filesystem::path(source) / "fuzz/corpus/particle_script";
    std::set<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) scripts.insert(entry.path().string());
    ASSERT_FALSE(scripts.empty()) << corpus;
    std::string complaints;
    long particleFrames = 0;
    for (const std::string& script : scripts) {
        const SpentLives lives = runScript(script);
        particleFrames += lives.particleFrames;
        complaints += verdict(std::filesystem::path(script).filename().string(), lives);
    }
    EXPECT_EQ(complaints, "");
    EXPECT_GT(particleFrames, 0) << "the corpus drew no particle at all";
}

}  // namespace
}  // namespace tessel::test
