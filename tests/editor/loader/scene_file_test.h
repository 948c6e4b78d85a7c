#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene_compiler.h"
#include "support/headless_director.h"
#include "support/scratch_dir.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace test {

// A headless director with the game's resources and a scratch folder on the
// search path; scenes are written as editor XML, compiled and loaded back.
class SceneFileTest : public HeadlessDirectorTest {
protected:
    void SetUp() override;

    static std::string sourceDir();
    // `nodes` wrapped in the scene element.
    static std::string scene(const std::string& nodes) { return "<Scene>" + nodes + "</Scene>"; }

    // Compiles the scene; fails the test when the compiler refuses it.
    std::vector<uint8_t> compile(const std::string& xml);
    // Compiles the scene into the scratch folder as `name` (".csb").
    std::string compileToFile(const std::string& name, const std::string& xml);
    std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    // Compiles and loads the scene; the root or null.
    Node* load(const std::string& xml, const std::string& name = "scene.csb");

    tessel::testing::ScratchDir _scratch;
};

}  // namespace test
}  // namespace tessel
