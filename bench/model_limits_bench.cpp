// Model files shaped to cost the most, each against the budget of a hostile
// file (refused or loaded in at most 1.5 s and 160 MiB above the program's
// own memory):
// - a ".c3b" skin of many links (half of them hang skin bones on node bones,
//   half hang those on one root), loaded with its nodes and built into a
//   skeleton and a skin as a 3D sprite builds them: each link looks bone
//   names up several times;
// - a ".c3t" of 10,000,000 vertex values, refused once it holds more values
//   than the text reader takes;
// - a ".c3t" just below that cap, loaded and its meshes read;
// - OBJ files beyond each of the reader's limits, refused.
// The text files are written before any timing and stay in the page cache.
// Each memory figure is the growth of the resident peak over the resident
// size before one more load after the timed ones, with freed large blocks
// given back at once.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/3d/bundle3d.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/core/autorelease_pool.h"

using namespace tessel;

namespace {

const std::string& directory() { return bench::tempDir(); }

std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = directory() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void putString(std::string& out, const std::string& s) {
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}
void putMatrix(std::string& out) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    out.append(reinterpret_cast<const char*>(identity), sizeof identity);
}

// A version "0.2" bundle holding only a skin: `pairs` skin bones s<i>, each
// linked to a node bone n<i>, each linked to "root".
std::string skinBundle(int pairs) {
    std::string skin;
    putString(skin, "");
    putMatrix(skin);
    putU32(skin, static_cast<uint32_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        putString(skin, "s" + std::to_string(i));
        putMatrix(skin);
    }
    putString(skin, "root");
    putMatrix(skin);
    putU32(skin, static_cast<uint32_t>(2 * pairs));
    for (int i = 0; i < pairs; ++i) {
        putString(skin, "n" + std::to_string(i));
        putString(skin, "root");
        putMatrix(skin);
        putString(skin, "s" + std::to_string(i));
        putString(skin, "n" + std::to_string(i));
        putMatrix(skin);
    }
    std::string file("C3B\0", 4);
    file += '\0';
    file += '\2';
    putU32(file, 1);
    putString(file, "skin");
    putU32(file, 36);
    putU32(file, static_cast<uint32_t>(file.size() + 4));
    return file + skin;
}

// A version "0.6" text bundle of one mesh of `values` position floats, each
// written as `value`.
std::string textBundle(size_t values, const std::string& value) {
    std::string text = R"({"version":"0.6","meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT",)"
                       R"("attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[)";
    text.reserve(text.size() + values * (value.size() + 1) + 64);
    for (size_t i = 0; i < values; ++i) (text += i ? "," : "") += value;
    return text + R"(],"parts":[{"id":"p","indices":[0,1,2]}]}]})";
}

long statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) return std::stol(line.substr(length));
    }
    return 0;
}

// Runs the work and returns by how many MiB the resident peak rose above the
// resident size before it. From the first call on, large blocks are mapped
// on their own and unmapped when freed, so that memory freed earlier is not
// reused unseen (which slows later loads: the memory passes come last).
template <typename Work>
double peakGrowthMiB(Work work) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = statusKiB("VmRSS:");
    work();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

void BM_SkinLinks(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0)) / 2;
    const std::string path = write("links" + std::to_string(pairs) + ".c3b", skinBundle(pairs));
    size_t bones = 0;
    for (auto _ : state) {
        Bundle3D* bundle = Bundle3D::createBundle();
        NodeDatas nodes;
        if (!bundle->load(path) || !bundle->loadNodes(nodes) || nodes.skeleton.empty() || nodes.nodes.empty()) {
            state.SkipWithError("the skin did not load");
            break;
        }
        Skeleton3D* skeleton = Skeleton3D::create(nodes.skeleton);
        const ModelData& model = *nodes.nodes[0]->modelDatas.at(0);
        MeshSkin* skin = MeshSkin::create(skeleton, model.bones, model.invBindPoses);
        bones = skeleton->getBoneCount() + skin->getBoneCount();
        Bundle3D::destroyBundle(bundle);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    state.counters["bones"] = static_cast<double>(bones);
}
BENCHMARK(BM_SkinLinks)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text of a bundle loaded (or refused) and its meshes read; its memory
// measured once more apart.
void loadText(benchmark::State& state, size_t values, const std::string& value, bool loads) {
    const std::string path = write("values" + std::to_string(values) + ".c3t", textBundle(values, value));
    const auto load = [&path] {
        Bundle3D* bundle = Bundle3D::createBundle();
        MeshDatas meshes;
        const bool loaded = bundle->load(path) && bundle->loadMeshDatas(meshes);
        Bundle3D::destroyBundle(bundle);
        return loaded;
    };
    for (auto _ : state) {
        if (load() != loads) state.SkipWithError(loads ? "the bundle was refused" : "the bundle loaded");
    }
    state.counters["peak_MiB"] = peakGrowthMiB(load);
}

// Written short ("0"), 20 MB: within the size cap, refused by its values.
void BM_RefuseC3tOfTenMillionValues(benchmark::State& state) { loadText(state, 10'000'000, "0", false); }
BENCHMARK(BM_RefuseC3tOfTenMillionValues)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Written as real coordinates are ("-0.123456"), 20 MB.
void BM_LoadC3tBelowTheValueCap(benchmark::State& state) { loadText(state, 1'999'000, "-0.123456", true); }
BENCHMARK(BM_LoadC3tBelowTheValueCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// OBJ files that break one limit each, in the costliest way found: a face
// of 100,000 corners; 1,000,000 faces naming a vertex that does not exist;
// more positions than the limit; more corners than the limit; 65,537
// objects; a line of 2 MiB; concave faces (combs of 4,000 reflex corners)
// that cost more steps to cut than the limit.
std::string hostileObj(int kind) {
    auto repeat = [](const std::string& head, const std::string& line, size_t times) {
        std::string text = head;
        text.reserve(head.size() + line.size() * times);
        for (size_t i = 0; i < times; ++i) text += line;
        return text;
    };
    switch (kind) {
        case 0:
            return repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\nf", " 1 2 3", 33334) + "\n";
        case 1:
            return repeat("v 0 0 0\nv 1 0 0\n", "f 1 2 2147483648\n", 1000000);
        case 2:
            return repeat("", "v 0\n", (1 << 20) + 1);
        case 3:
            return repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\n", "f 1 2 3\n", 700000);
        case 4:
            return repeat("v 0 0 0\nv 1 0 0\nv 0 1 0\n", "o a\nf 1 2 3\n", 65537);
        case 5:
            return "#" + std::string(size_t(2) << 20, ' ') + "\nv 0 0 0\n";
        default: {
            std::string comb = "f";
            for (int i = 1; i <= 4000; ++i) comb += " " + std::to_string(i);
            comb += "\n";
            std::string teeth = "v 0 0 0\nv 2000 0 0\n";
            for (int i = 0; i < 3998; ++i)
                teeth += "v " + std::to_string(1999.75 - i * 0.5) + " " + (i % 2 ? "1" : "3") + " 0\n";
            return teeth + repeat("", comb, 40);
        }
    }
}

void BM_RefuseHostileObj(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string path = write("hostile" + std::to_string(kind) + ".obj", hostileObj(kind));
    const auto load = [&path] {
        MeshDatas meshes;
        MaterialDatas materials;
        NodeDatas nodes;
        return Bundle3D::loadObj(meshes, materials, nodes, path);
    };
    for (auto _ : state) {
        if (load()) state.SkipWithError("the file loaded");
    }
    state.counters["peak_MiB"] = peakGrowthMiB(load);
}
BENCHMARK(BM_RefuseHostileObj)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
