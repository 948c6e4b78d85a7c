// Wavefront models from untrusted sources: material libraries are read from
// the model's folder only, and every file is refused or loaded within bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/log_lines.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"

namespace tessel {
namespace {

struct ObjModel {
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    bool load(const std::string& path) { return Bundle3D::loadObj(meshes, materials, nodes, path); }
    std::string diffuse() const {
        return materials.materials.empty() ? std::string() : materials.materials[0].textures.at(0).filename;
    }
};

const char* const kTriangle = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nusemtl skin\r\nf 1 2 3\r\n";

// A material file outside the model's folder holds a material the model
// asks for; whatever the model names, it never gets it, and a name that is
// refused is logged once. Devices, pipes, folders and oversized libraries
// inside the folder are refused too, promptly.
TEST(ObjHostileFilesTest, MaterialLibrariesStayInsideTheModelsFolder) {
    testing::ScratchDir dir;
    const std::string outside = dir.write("outside.mtl", "newmtl skin\nmap_Kd STOLEN.png\n");
    dir.write("model/sub/ok.mtl", "newmtl skin\nmap_Kd OK.png\n");
    ASSERT_EQ(::symlink("../outside.mtl", dir.path("model/link.mtl").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.path("model/folder.mtl").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.path("model/pipe.mtl").c_str(), 0600), 0);
    dir.write("model/big.mtl", "newmtl skin\nmap_Kd BIG.png\n#" + std::string(size_t(2) << 20, 'x') + "\n");
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "newmtl skin\nmap_Kd MANY.png\n";
    dir.write("model/many.mtl", many);

    struct Case {
        std::string library;
        const char* texture;  // the diffuse file name the model gets ("" for none)
    } const cases[] = {
        {"sub/ok.mtl", "OK.png"},
        {"../outside.mtl", ""},
        {outside, ""},
        {"sub/../../outside.mtl", ""},
        {"link.mtl", ""},
        {"/dev/zero", ""},
        {"../../../../../../../../../../dev/zero", ""},
        {"folder.mtl", ""},
        {"pipe.mtl", ""},
        {"big.mtl", ""},
        {"many.mtl", ""},
    };
    for (const Case& c : cases) {
        test::LogLines log;
        ObjModel obj;
        ASSERT_TRUE(obj.load(dir.write("model/m.obj", "mtllib " + c.library + "\r\n" + kTriangle))) << c.library;
        const std::string diffuse = obj.diffuse();
        EXPECT_EQ(diffuse.substr(diffuse.find_last_of('/') + 1), c.texture) << c.library;
        const bool refused = *c.texture == '\0';
        EXPECT_EQ(log.count(c.library), refused ? 1u : 0u) << c.library;
    }

    // Each spelling of a library's name reads it again: a model that names
    // libraries without end reads a bounded number of them.
    std::string spellings;
    for (int i = 0; i < 100; ++i) {
        std::string name = "sub/";
        for (int k = 0; k < i; ++k) name += "./";
        spellings += "mtllib " + name + "ok.mtl\n";
    }
    test::LogLines log;
    ObjModel obj;
    ASSERT_TRUE(obj.load(dir.write("model/m.obj", spellings + kTriangle)));
    EXPECT_NE(obj.diffuse().find("OK.png"), std::string::npos);
    EXPECT_EQ(log.count("material libraries"), 1u);
}

// Peak resident memory from here on, in bytes above the current level.
class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        _start = highWaterMark();
    }
    bool available() const { return _start > 0; }
    long long grown() const { return highWaterMark() - _start; }

private:
    static long long highWaterMark() {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == "VmHWM:") {
                long long kb = 0;
                status >> kb;
                return kb * 1024;
            }
        }
        return 0;
    }
    long long _start = 0;
};

// Each file is refused with a line saying which limit it broke, before the
// reading or the cutting into triangles costs more than the budget of
// 160 MiB. The limits are counts (lines, corners, steps of the cutting), so
// the work before a refusal is bounded by them; the time it takes, within
// the budget of 1.5 s, is measured by bench_model_limits.
TEST(ObjHostileFilesTest, FilesBeyondTheLimitsAreRefused) {
    auto repeat = [](const std::string& head, const std::string& line, size_t times) {
        std::string text = head;
        text.reserve(head.size() + line.size() * times);
        for (size_t i = 0; i < times; ++i) text += line;
        return text;
    };
    // A comb whose teeth are all reflex corners: the costliest face to cut.
    std::string comb = "f";
    for (int i = 1; i <= 4000; ++i) comb += " " + std::to_string(i);
    comb += "\n";
    std::string teeth = "v 0 0 0\nv 2000 0 0\n";
    for (int i = 0; i < 3998; ++i) teeth += "v " + std::to_string(1999.75 - i * 0.5) + " " + (i % 2 ? "1" : "3") + " 0\n";

    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    } const cases[] = {
        {"a face of 100,000 corners", repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\nf", " 1 2 3", 33334) + "\n", "corners"},
        {"1,000,000 faces naming vertex 2^31", repeat("v 0 0 0\nv 1 0 0\n", "f 1 2 2147483648\n", 1000000),
         "does not exist"},
        {"more positions than the limit", repeat("", "v 0\n", (1 << 20) + 1), "positions"},
        {"more corners than the limit", repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\n", "f 1 2 3\n", 700000), "corners"},
        {"65,537 objects", repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\n", "o a\nf 1 2 3\n", 65537), "objects"},
        {"a line of 2 MiB", "#" + std::string(size_t(2) << 20, ' ') + "\nv 0 0 0\n", "longer"},
        {"concave faces that cost too much to cut", teeth + repeat("", comb, 40), "steps"},
    };
    testing::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("hostile.obj", c.text);
        test::LogLines log;
        PeakMemory memory;
        ObjModel obj;
        EXPECT_FALSE(obj.load(path)) << c.name;
        EXPECT_EQ(log.count(c.logged), 1u) << c.name;
        if (memory.available()) {
            EXPECT_LT(memory.grown(), 160ll << 20) << c.name;
        }
    }
}

}  // namespace
}  // namespace tessel
