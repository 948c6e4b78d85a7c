/*
 * Checks how Bundle3D loads bundle files: which names it accepts, that a path loaded once is not
 * read again while a failed one is, that every prefix of each model file loads or fails without
 * crashing, and how calculateAABB boxes indexed positions. Each case writes its exact bytes into a
 * ScratchDir first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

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
    // With the file gone from disk, the next load can only succeed by remembering the path.
    std::filesystem::remove(path);
    EXPECT_TRUE(b->load(path));
    // ...but a failed one is.
    EXPECT_FALSE(b->load(path + "x"));
    dir.write("same.c3bx", box);
    // Three bytes are not a whole bundle, so this load fails; rewriting the same path with the box
    // then loads, which would not happen if failures were remembered like successes.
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
        // n runs from 0 to the full size, so both the empty file and the whole file are tried.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            const std::string prefix = dir.write("p" + std::to_string(n) + ext, bytes.substr(0, n));
            if (ext == ".obj") {
                MeshDatas meshes;
                MaterialDatas materials;
                NodeDatas nodes;
                Bundle3D::loadObj(meshes, materials, nodes, prefix, test::modelPath("").c_str());
            } else {
                const bool loaded = readEverything(prefix);
                // Only the complete c3b or c3t file must load; shorter prefixes may fail. Obj
                // prefixes above are only required not to crash.
                if (n == bytes.size()) EXPECT_TRUE(loaded);
            }
            std::filesystem::remove(prefix);
        }
    }
}

TEST(BundleLoadTest, CalculateAABBOverIndexedPositions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two floats of padding after each position: stride 20 bytes.
    const std::vector<float> vertices = {1, 2, 3, 9, 9,  -1, 5, 0, 9, 9,  nan, -7, 8, 9, 9,  4, nan, nan, 9, 9};
    struct Case {
        const char* name;
        int stride;
        std::vector<uint16_t> indices;
        Vec3 min, max;
    } const cases[] = {
        {"two points", 20, {0, 1}, Vec3(-1, 2, 0), Vec3(1, 5, 3)},
        {"an index listed twice", 20, {1, 1}, Vec3(-1, 5, 0), Vec3(-1, 5, 0)},
        {"NaN coordinates leave their axis alone", 20, {0, 2, 3}, Vec3(1, -7, 3), Vec3(4, 2, 8)},
        {"indices beyond the vertices name no point", 20, {4, 65535, 0}, Vec3(1, 2, 3), Vec3(1, 2, 3)},
        {"no indices: the empty box", 20, {}, Vec3(99999, 99999, 99999), Vec3(-99999, -99999, -99999)},
        {"stride 12 reads packed positions", 12, {1}, Vec3(9, 9, -1), Vec3(9, 9, -1)},
        {"a stride below a float reads the first vertex", 2, {3}, Vec3(1, 2, 3), Vec3(1, 2, 3)},
    };
    for (const auto& c : cases) {
        // For "two points", min takes x -1 and z 0 from vertex 1 and y 2 from vertex 0, and max is
        // (1, 5, 3). Stride 12 makes a vertex 3 floats, so index 1 reads floats 3 to 5: 9, 9, -1.
        // A stride of 2 is no whole float, so every index reads from the start.
        const AABB box = Bundle3D::calculateAABB(vertices, c.stride, c.indices);
        EXPECT_EQ(box.min, c.min) << c.name;
        EXPECT_EQ(box.max, c.max) << c.name;
    }
}

}  // namespace
}  // namespace tessel
