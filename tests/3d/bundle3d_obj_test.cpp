/*
 * Checks Bundle3D::loadObj on obj text: how faces become indexed triangles in one mesh, which
 * attributes a vertex gets, which inputs make the load fail, how polygons of many shapes are cut
 * into triangles, and where material files and textures are found. ObjModel holds the three
 * containers a load fills. outlines, signedArea and insideOutline build planar polygons, and the
 * triangle test checks the cut against them in each polygon's own 2D frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "model_files.h"
#include "support/log_lines.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"

namespace tessel {
namespace {

// Each case makes a fresh ObjModel, so every load fills empty containers.
struct ObjModel {
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    bool load(const std::string& path, const char* mtlDirectory = nullptr) {
        return Bundle3D::loadObj(meshes, materials, nodes, path, mtlDirectory);
    }
};

TEST(BundleObjTest, TwoShapes) {
    ObjModel obj;
    ASSERT_TRUE(obj.load(test::modelPath("two_shapes.obj")));
    // Both shapes land in one mesh, split into parts.
    ASSERT_EQ(obj.meshes.meshes.size(), 1u);
    const MeshData& mesh = *obj.meshes.meshes[0];
    std::vector<int> attributes;
    for (const auto& a : mesh.attributes) attributes.push_back(a.attribute);
    EXPECT_EQ(attributes, (std::vector<int>{0, 6, 2}));
    // 32 bytes is 8 floats per vertex, the last two of them the uv, as the zeros of the uv-less
    // corner show.
    EXPECT_EQ(mesh.getPerVertexSize(), 32);
    EXPECT_EQ(mesh.partIds, (std::vector<std::string>{"0", "1"}));
    // The quad (split along its 2-4 diagonal) and the triangle after the
    // material change stay in one part; repeated corners share a vertex
    // (numbered by first use: obj corners 1, 2, 4, 3).
    EXPECT_EQ(mesh.partIndices.at(0), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 0, 3, 2}));
    EXPECT_EQ(mesh.partIndices.at(1), (std::vector<uint16_t>{4, 5, 6}));
    // Seven vertices of eight floats: indices 0 to 3 in the first part and 4 to 6 in the second.
    ASSERT_EQ(mesh.vertices.size(), 7u * 8u);
    const float secondVertex[8] = {1, 0, 0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh.vertices[8 + i], secondVertex[i]) << i;
    const float triangleCorner[8] = {2, 0, 1, 0, 0, 1, 0, 0};  // no uv: zeros
    // Index 5 is the second corner of the second part; its first float is at 5 * 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh.vertices[5 * 8 + i], triangleCorner[i]) << i;
    // The second part's box covers only its own three corners, all at z 1.
    EXPECT_EQ(mesh.partBoxes.at(1).min, Vec3(0, 0, 1));
    EXPECT_EQ(mesh.partBoxes.at(1).max, Vec3(2, 2, 1));

    ASSERT_EQ(obj.materials.materials.size(), 2u);
    EXPECT_EQ(obj.materials.materials[0].id, "0");
    EXPECT_EQ(obj.materials.materials[1].id, "1");
    const TextureData& red = obj.materials.materials[0].textures.at(0);
    // With no material directory given, the texture comes back as a path beside the model file.
    EXPECT_EQ(red.filename, test::modelPath("red.png"));
    EXPECT_EQ(red.usage, TextureUsage::DIFFUSE);
    EXPECT_EQ(red.wrapS, 33071u);
    EXPECT_EQ(obj.materials.materials[1].textures.at(0).filename, test::modelPath("blue.png"));

    ASSERT_EQ(obj.nodes.nodes.size(), 2u);
    // Node ids follow the obj's object names, and each node's model names the submesh and material
    // it draws with.
    EXPECT_EQ(obj.nodes.nodes[0]->id, "quad");
    EXPECT_EQ(obj.nodes.nodes[1]->id, "tri");
    EXPECT_EQ(obj.nodes.nodes[1]->modelDatas.at(0)->subMeshId, "1");
    EXPECT_EQ(obj.nodes.nodes[1]->modelDatas.at(0)->materialId, "1");
}

TEST(BundleObjTest, ContentTable) {
    testing::ScratchDir dir;
    std::string tooMany;
    // 65538 positions, two more than the 65536 values a 16-bit index can hold.
    for (int i = 0; i < 65538; ++i) tooMany += "v " + std::to_string(i) + " 0 0\n";
    // Faces step by three from 1, so the last is 65536, 65537, 65538 and every position is used by
    // a face.
    for (int i = 1; i <= 65536; i += 3) {
        tooMany += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    }
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::vector<int> attributes;
        // A case with written false loads a path that was never created.
        bool written = true;
    } const cases[] = {
        {"positions only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, {0}},
        {"uvs without normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n", true, {0, 2}},
        {"face beyond the positions", "v 0 0 0\nv 1 0 0\nf 1 2 9\n", false, {}},
        {"normal beyond the normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", false, {}},
        {"more vertices than 16 bits name", tooMany, false, {}},
        {"no file", "", false, {}, false},
        // Each attribute only when its list is not empty: no positions, none.
        {"empty file", "", true, {}},
    };
    for (const auto& c : cases) {
        const std::string path = c.written ? dir.write("c.obj", c.text) : dir.path("missing.obj");
        ObjModel obj;
        EXPECT_EQ(obj.load(path), c.loads) << c.name;
        // A failed load leaves nothing to inspect.
        if (!c.loads) continue;
        std::vector<int> attributes;
        for (const auto& a : obj.meshes.meshes.at(0)->attributes) attributes.push_back(a.attribute);
        EXPECT_EQ(attributes, c.attributes) << c.name;
    }
}

// Faces as modelling tools write them, each on a plane of its own.
struct Outline {
    const char* name;
    std::vector<std::pair<double, double>> corners;
};

// Corners are in each outline's own 2D frame; the test below places every outline on a plane in
// 3D.
std::vector<Outline> outlines() {
    std::vector<Outline> all;
    all.push_back({"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
    Outline comb{"comb of 66 corners", {{0, 0}, {31.5, 0}}};
    // After the bottom edge from 0 to 31.5, the comb walks back in half steps with teeth
    // alternating between heights 3 and 1: 2 + 64 = 66 corners, ending at (0, 1).
    for (int k = 0; k < 64; ++k) comb.corners.push_back({(63 - k) * 0.5, k % 2 ? 1.0 : 3.0});
    all.push_back(comb);
    Outline star{"star of 24 corners", {}};
    for (int k = 0; k < 24; ++k) {
        // Even corners at radius 1 and odd ones at 0.4, 15 degrees apart, make a 12-pointed star.
        const double r = k % 2 ? 0.4 : 1.0, a = k * 2 * M_PI / 24;
        star.corners.push_back({r * std::cos(a), r * std::sin(a)});
    }
    all.push_back(star);
    all.push_back({"square with corners along its sides", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}});
    // The corner (2, 0) appears twice in a row.
    all.push_back({"repeated corner", {{0, 0}, {2, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}});
    // A square with a square hole, cut open along a seam that repeats corners.
    all.push_back({"face around a hole",
                   {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}});
    Outline strip{"936 corners, most of them in line", {}};
    // 468 corners along y 0 and 468 back along y 1 make a 467 by 1 strip whose long sides are all
    // in line.
    for (int i = 0; i < 468; ++i) strip.corners.push_back({double(i), 0});
    for (int i = 0; i < 468; ++i) strip.corners.push_back({double(467 - i), 1});
    all.push_back(strip);
    // Clockwise, so its signed area is -1 and its triangles must turn clockwise too.
    all.push_back({"arrow written clockwise", {{0, 0}, {1, 2}, {2, 0}, {1, 1}}});
    return all;
}

// Shoelace formula, positive for counter-clockwise corners: for (0,0), (1,0), (1,1), (0,1) the
// terms are 0, 1, 1 and 0, so twice the area is 2 and the result is 1.
double signedArea(const std::vector<std::pair<double, double>>& c) {
    double twice = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const auto& p = c[i];
        const auto& q = c[(i + 1) % c.size()];
        twice += p.first * q.second - q.first * p.second;
    }
    return twice / 2;
}

// Even-odd rule: a ray from (x, y) towards +x flips inside at each edge it crosses. The first test
// keeps edges that straddle y, the second asks whether the crossing lies right of x.
bool insideOutline(const std::vector<std::pair<double, double>>& c, double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is counted too.
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        if ((c[i].second > y) != (c[j].second > y) &&
            x < (c[j].first - c[i].first) * (y - c[i].second) / (c[j].second - c[i].second) + c[i].first) {
            inside = !inside;
        }
    }
    return inside;
}

// Each outline becomes n - 2 triangles of its own winding that add up to its
// area and lie inside it, whatever plane it is on and however the file is
// written (CRLF, tabs, negative indices, comments, smoothing groups).
TEST(BundleObjTest, FacesBecomeTrianglesThatCoverThem) {
    struct Frame {
        Vec3 u, v;
    };
    // Four orthonormal bases: 0.6 squared plus 0.8 squared is 1, so the tilted u is a unit vector.
    // The third frame's u × v points along -z, so its winding is mirrored in 3D.
    const Frame frames[] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}, {{0.6f, 0, 0.8f}, {0, 1, 0}}};
    const Vec3 origin(100, -50, 20);
    const std::vector<Outline> all = outlines();
    // CRLF line ends, a comment and a material library that is never written test the parser's
    // tolerance.
    std::string text = "# Exported by hand\r\nmtllib none.mtl\r\n";
    for (size_t k = 0; k < all.size(); ++k) {
        const Frame& f = frames[k % 4];
        Vec3 normal;
        Vec3::cross(f.u, f.v, &normal);
        // Smoothing groups alternate between 1 and off from one outline to the next.
        text += "o " + std::string(all[k].name) + "\r\ns " + (k % 2 ? "off" : "1") + "\r\nusemtl none\r\n";
        for (const auto& c : all[k].corners) {
            const Vec3 p = origin + f.u * float(c.first) + f.v * float(c.second);
            text += "v\t" + std::to_string(p.x) + "\t" + std::to_string(p.y) + " " + std::to_string(p.z) + "\r\n";
        }
        text += "vn " + std::to_string(normal.x) + " " + std::to_string(normal.y) + " " + std::to_string(normal.z) + "\r\nf";
        const int n = static_cast<int>(all[k].corners.size());
        // Counting i down from n writes -n first, which is the first corner just written, so the
        // face keeps the outline's order; every corner uses the last normal.
        for (int i = n; i >= 1; --i) text += " -" + std::to_string(i) + "//-1";
        text += "\r\n";
    }
    // A face that crosses itself has no inside to cover; it still gets its
    // n - 2 triangles rather than stopping the cut.
    text += "o crossed\r\nv 0 0 0\r\nv 2 2 0\r\nv 2 0 0\r\nv 0 2 0\r\nv 1 3 0\r\nf -5 -4 -3 -2 -1\r\n";
    testing::ScratchDir dir;
    ObjModel obj;
    ASSERT_TRUE(obj.load(dir.write("faces.obj", text)));
    const MeshData& mesh = *obj.meshes.meshes.at(0);
    // 24 bytes is position and normal, six floats, since no uv was given.
    ASSERT_EQ(mesh.getPerVertexSize(), 24);
    ASSERT_EQ(mesh.partIndices.size(), all.size() + 1);
    // The five-corner crossed face gives 5 - 2 = 3 triangles, 9 indices.
    EXPECT_EQ(mesh.partIndices.back().size(), 9u);
    for (size_t k = 0; k < all.size(); ++k) {
        const Outline& outline = all[k];
        const Frame& f = frames[k % 4];
        const std::vector<uint16_t>& part = mesh.partIndices[k];
        ASSERT_EQ(part.size(), 3 * (outline.corners.size() - 2)) << outline.name;
        // Triangles back on the outline's own plane.
        auto planar = [&](uint16_t index) {
            // Subtracting the origin and taking dot products with u and v undoes the placement,
            // because each frame is orthonormal.
            const float* p = &mesh.vertices.at(size_t(index) * 6);
            const Vec3 d = Vec3(p[0], p[1], p[2]) - origin;
            return std::make_pair(double(d.dot(f.u)), double(d.dot(f.v)));
        };
        const double area = signedArea(outline.corners);
        // The tolerance scales with the outline: the L shape's area of 4 - 1 = 3 allows 0.003.
        const double tolerance = 1e-3 * std::fabs(area);
        double covered = 0;
        for (size_t t = 0; t < part.size(); t += 3) {
            const std::vector<std::pair<double, double>> triangle = {planar(part[t]), planar(part[t + 1]),
                                                                      planar(part[t + 2])};
            const double a = signedArea(triangle);
            // A triangle turned against its outline would show a signed area of the opposite sign.
            EXPECT_GE(a * (area > 0 ? 1 : -1), -tolerance) << outline.name << ": triangle " << t / 3 << " turns back";
            covered += a;
            // Slivers from corners in line have almost no area and their centroid can sit on the
            // outline, so only triangles with real area get the inside check.
            if (std::fabs(a) > tolerance) {
                const double cx = (triangle[0].first + triangle[1].first + triangle[2].first) / 3;
                const double cy = (triangle[0].second + triangle[1].second + triangle[2].second) / 3;
                EXPECT_TRUE(insideOutline(outline.corners, cx, cy)) << outline.name << ": triangle " << t / 3;
            }
        }
        // Every triangle turns the outline's way and lies inside it, so a total equal to its area
        // means the triangles fill it.
        EXPECT_NEAR(covered, area, tolerance) << outline.name;
    }
}

// Materials as other systems write them: a texture beside the model named
// with Windows separators is found; a missing material file or texture says
// so once, however often it is named, and the model still loads.
TEST(BundleObjTest, MaterialFilesAndTextures) {
    testing::ScratchDir dir;
    // Only the file's existence matters; its bytes are not an image.
    dir.write("SpiderTex.jpg", "not read here");
    // The first map_Kd uses backslashes and a leading tab; gone.png is never written.
    dir.write("spider.mtl", "# two materials\r\nnewmtl skin\r\n\tmap_Kd .\\SpiderTex.jpg\r\n"
                            "newmtl eyes\r\nmap_Kd gone.png\r\n");
    const std::string triangles = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> textures;  // file names, "" for none
        const char* logged;                 // named by exactly one log line, or null
    } const cases[] = {
        {"texture named with backslashes", "mtllib spider.mtl\r\n" + triangles + "usemtl skin   \r\nf 1 2 3\r\n",
         {"SpiderTex.jpg"}, nullptr},
        {"missing texture, named twice",
         "mtllib spider.mtl\r\n" + triangles + "g a\r\nusemtl eyes\r\nf 1 2 3\r\ng b\r\nf 3 2 1\r\n",
         {"gone.png", "gone.png"}, "gone.png"},
        {"missing material file, named twice",
         "mtllib absent.mtl\r\nmtllib absent.mtl\r\n" + triangles + "usemtl skin\r\nf 1 2 3\r\n", {""},
         "absent.mtl"},
    };
    for (const Case& c : cases) {
        test::LogLines log;
        ObjModel obj;
        // Each case overwrites spider.obj, and the LogLines made just above collects only this
        // case's messages.
        ASSERT_TRUE(obj.load(dir.write("spider.obj", c.text))) << c.name;
        ASSERT_EQ(obj.materials.materials.size(), c.textures.size()) << c.name;
        for (size_t i = 0; i < c.textures.size(); ++i) {
            // Every material is expected to carry a texture entry, even when its file is missing.
            const std::string& file = obj.materials.materials[i].textures.at(0).filename;
            if (c.textures[i].empty()) {
                EXPECT_EQ(file, "") << c.name;
                continue;
            }
            EXPECT_NE(file.find(c.textures[i]), std::string::npos) << c.name << ": " << file;
            struct stat st {};
            // stat succeeds exactly when the case expects no log line, so a found texture exists
            // on disk and a missing one does not.
            EXPECT_EQ(::stat(file.c_str(), &st) == 0, c.logged == nullptr) << c.name << ": " << file;
        }
        if (c.logged) {
            // One line, although each case names the missing file twice.
            EXPECT_EQ(log.count(c.logged), 1u) << c.name;
        } else {
            EXPECT_EQ(log.total(), 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace tessel
