#include <gtest/gtest.h>

#include <filesystem>

#include "model_files.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"

namespace tessel {
namespace {

using test::BundleHandle;
using test::readEverything;

TEST(BundleLoadTest, ExtensionAndPathMemory) {
    testing::ScratchDir dir;
    const std::string box = testing::ScratchDir::read(test::modelPath("box.c3b"));
    struct Case {
        const char* name;
        bool loads;
    } const cases[] = {{"m.C3B", true}, {"m.c3b", true}, {"m.obj", false}, {"b3", false}, {"m.c3bx", false}};
    for (const auto& c : cases) {
        BundleHandle b;
        EXPECT_EQ(b->load(dir.write(c.name, box)), c.loads) << c.name;
    }
    BundleHandle b;
    EXPECT_FALSE(b->load(""));

    // The same path is not read again...
    const std::string path = dir.write("same.c3b", box);
    ASSERT_TRUE(b->load(path));
    std::filesystem::remove(path);
    EXPECT_TRUE(b->load(path));
    // ...but a failed one is.
    EXPECT_FALSE(b->load(path + "x"));
    dir.write("same.c3bx", box);
    const std::string broken = dir.write("broken.c3b", "C3B");
    EXPECT_FALSE(b->load(broken));
    dir.write("broken.c3b", box);
    EXPECT_TRUE(b->load(broken));
}

TEST(BundleLoadTest, EveryPrefixOfEveryGoodFile) {
    testing::ScratchDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(test::modelPath(""))) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext != ".c3b" && ext != ".c3t" && ext != ".obj") continue;
        SCOPED_TRACE(name);
        const std::string bytes = testing::ScratchDir::read(entry.path().string());
        for (size_t n = 0; n <= bytes.size(); ++n) {
            const std::string prefix = dir.write("p" + std::to_string(n) + ext, bytes.substr(0, n));
            if (ext == ".obj") {
                MeshDatas meshes;
                MaterialDatas materials;
                NodeDatas nodes;
                Bundle3D::loadObj(meshes, materials, nodes, prefix, test::modelPath("").c_str());
            } else {
                const bool loaded = readEverything(prefix);
                if (n == bytes.size()) EXPECT_TRUE(loaded);
            }
            std::filesystem::remove(prefix);
        }
    }
}

}  // namespace
}  // namespace tessel
