// Model files of 100,000 vertices (the OBJ: 65,536, all 16-bit indices
// name), each load set against the work it cannot avoid:
// - a ".c3b" load (file read, header, mesh section) against reading the same
//   file the same way the loader does (FileUtils::getDataFromFile); version
//   "0.6" stores its part boxes, version "0.5" computes them from 150,000
//   indices. Each runs warm (every iteration follows the last, so the
//   buffers it reuses are cached) and cold (the processor caches swept
//   before every iteration, outside the timing), so that the read and the
//   load always start from the same cache state;
// - a ".c3t" load (file read, parse, mesh conversion) against RapidJSON
//   parsing the same text in place with the loader's flags, the copy it
//   parses from made outside the timing;
// - loadObj (tinyobjloader's line reader, the engine's own cut of faces into
//   triangles and the conversion into mesh, materials and nodes) against
//   tinyobjloader's whole-file parse alone, which reads the same lines and
//   cuts the same faces.
// Targets: c3b and c3t within 2x of their baselines; the OBJ conversion at
// most half of the parse (loadObj within 1.5x of it). The files are written
// before any timing and stay in the page cache.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/3d/bundle3d.h"
#include "tessel/core/file_utils.h"

using namespace tessel;

namespace {

constexpr int kVertices = 100000;
constexpr int kObjVertices = 65536;
constexpr int kIndices = 150000;

const std::string& directory() { return bench::tempDir(); }

float coordinate(int i, int axis) { return static_cast<float>((i * (axis + 3)) % 1000) * 0.01f; }

void put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
void putU32(std::string& out, uint32_t v) { put(out, &v, 4); }
void putString(std::string& out, const std::string& s) {
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

// Position, normal and uv per vertex; one part cycling through the
// vertices the 16-bit indices reach. Version "0.<minor>": from 6 on the part
// stores its box.
std::string binaryModel(char minor) {
    std::string mesh;
    putU32(mesh, 1);
    putU32(mesh, 3);
    const std::pair<int, const char*> attributes[] = {
        {3, "VERTEX_ATTRIB_POSITION"}, {3, "VERTEX_ATTRIB_NORMAL"}, {2, "VERTEX_ATTRIB_TEX_COORD"}};
    for (const auto& a : attributes) {
        putU32(mesh, static_cast<uint32_t>(a.first));
        putString(mesh, "GL_FLOAT");
        putString(mesh, a.second);
    }
    putU32(mesh, kVertices * 8);
    for (int i = 0; i < kVertices; ++i) {
        const float v[8] = {coordinate(i, 0), coordinate(i, 1), coordinate(i, 2), 0, 0, 1, 0.5f, 0.5f};
        put(mesh, v, sizeof v);
    }
    putU32(mesh, 1);
    putString(mesh, "part");
    putU32(mesh, kIndices);
    for (int i = 0; i < kIndices; ++i) {
        const uint16_t index = static_cast<uint16_t>(i % 65536);
        put(mesh, &index, 2);
    }
    if (minor >= 6) {
        const float box[6] = {0, 0, 0, 10, 10, 10};
        put(mesh, box, sizeof box);
    }

    std::string file("C3B\0", 4);
    file += '\0';
    file += minor;
    putU32(file, 1);
    putString(file, "mesh");
    putU32(file, 34);
    putU32(file, static_cast<uint32_t>(file.size() + 4));
    return file + mesh;
}

std::string jsonModel() {
    std::ostringstream out;
    out << R"({"version":"0.6","meshes":[{"attributes":[)"
        << R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},)"
        << R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_NORMAL"},)"
        << R"({"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"}],"vertices":[)";
    for (int i = 0; i < kVertices; ++i) {
        out << (i ? "," : "") << coordinate(i, 0) << ',' << coordinate(i, 1) << ',' << coordinate(i, 2)
            << ",0,0,1,0.5,0.5";
    }
    out << R"(],"parts":[{"id":"part","aabb":[0,0,0,10,10,10],"indices":[)";
    for (int i = 0; i < kIndices; ++i) out << (i ? "," : "") << (i % 65536);
    out << "]}]}],\"materials\":[],\"nodes\":[]}";
    return out.str();
}

std::string objModel() {
    std::ostringstream out;
    for (int i = 0; i < kObjVertices; ++i) {
        out << "v " << coordinate(i, 0) << ' ' << coordinate(i, 1) << ' ' << coordinate(i, 2) << '\n';
    }
    out << "vn 0 0 1\nvt 0.5 0.5\ng model\n";
    for (int i = 0; i + 2 < kObjVertices; i += 3) {
        out << "f " << i + 1 << "/1/1 " << i + 2 << "/1/1 " << i + 3 << "/1/1\n";
    }
    return out.str();
}

std::string write(const char* name, const std::string& content) {
    const std::string path = directory() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Written once, before the first benchmark starts its timing.
struct Files {
    std::string c3b = write("binary.c3b", binaryModel(6));
    std::string c3b05 = write("binary05.c3b", binaryModel(5));
    std::string c3t = write("json.c3t", jsonModel());
    std::string obj = write("wavefront.obj", objModel());
};

const Files& files() {
    static const Files made;
    return made;
}

// Writes over more memory than the processor caches hold, so that an
// iteration finds none of the previous one's bytes cached.
void evictCaches() {
    static std::vector<char> sweep(size_t{128} << 20);
    for (size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
    benchmark::ClobberMemory();
}

// Argument 1: the processor caches are emptied before every iteration (the
// page cache keeps the file); 0: each iteration follows the last one.
void beginIteration(benchmark::State& state) {
    if (state.range(0) == 0) return;
    state.PauseTiming();
    evictCaches();
    state.ResumeTiming();
}

void BM_ReadC3bBytes(benchmark::State& state) {
    const std::string& path = files().c3b;
    for (auto _ : state) {
        beginIteration(state);
        benchmark::DoNotOptimize(FileUtils::getInstance()->getDataFromFile(path));
    }
}

void loadC3b(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        beginIteration(state);
        Bundle3D* bundle = Bundle3D::createBundle();
        MeshDatas meshes;
        if (!bundle->load(path) || !bundle->loadMeshDatas(meshes) || meshes.meshes.size() != 1) {
            state.SkipWithError("c3b did not load");
        }
        benchmark::DoNotOptimize(meshes.meshes.data());
        Bundle3D::destroyBundle(bundle);
    }
}

void BM_LoadC3b(benchmark::State& state) { loadC3b(state, files().c3b); }
void BM_LoadC3bComputedBoxes(benchmark::State& state) { loadC3b(state, files().c3b05); }

void BM_ParseC3tText(benchmark::State& state) {
    const Data data = FileUtils::getInstance()->getDataFromFile(files().c3t);
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    std::vector<char> copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy.assign(bytes, bytes + data.getSize());
        copy.push_back('\0');
        state.ResumeTiming();
        rapidjson::Document document;
        document.ParseInsitu<rapidjson::kParseIterativeFlag>(copy.data());
        benchmark::DoNotOptimize(document.IsObject());
    }
}

void BM_LoadC3t(benchmark::State& state) {
    const std::string& path = files().c3t;
    for (auto _ : state) {
        Bundle3D* bundle = Bundle3D::createBundle();
        MeshDatas meshes;
        if (!bundle->load(path) || !bundle->loadMeshDatas(meshes) || meshes.meshes.size() != 1) {
            state.SkipWithError("c3t did not load");
        }
        benchmark::DoNotOptimize(meshes.meshes.data());
        Bundle3D::destroyBundle(bundle);
    }
}

void BM_TinyObjParse(benchmark::State& state) {
    const std::string& path = files().obj;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str(), directory().c_str(), true,
                         false);
        benchmark::DoNotOptimize(shapes.data());
    }
}

void BM_LoadObj(benchmark::State& state) {
    const std::string& path = files().obj;
    for (auto _ : state) {
        MeshDatas meshes;
        MaterialDatas materials;
        NodeDatas nodes;
        if (!Bundle3D::loadObj(meshes, materials, nodes, path)) state.SkipWithError("obj did not load");
        benchmark::DoNotOptimize(meshes.meshes.data());
    }
}

}  // namespace

// Cold runs sweep the caches outside the timing, which takes far longer
// than the load: a fixed count keeps them short.
#define C3B_BENCHMARK(name)                                                 \
    BENCHMARK(name)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(name)->ArgName("cold")->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond)
C3B_BENCHMARK(BM_ReadC3bBytes);
C3B_BENCHMARK(BM_LoadC3b);
C3B_BENCHMARK(BM_LoadC3bComputedBoxes);
BENCHMARK(BM_ParseC3tText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadC3t)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyObjParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadObj)->Unit(benchmark::kMillisecond);
