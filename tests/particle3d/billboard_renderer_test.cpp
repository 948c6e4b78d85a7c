/*
 * Tests the quad billboard, box and sphere particle renderers. It checks the vertices, texture
 * coordinates, colours and indices each renderer writes per live particle, and the mesh command it
 * queues. It also checks how each renderer splits its output into batches whose 16-bit indices
 * restart at 0. Each test builds a render, attaches it to a system with technique(render, quota),
 * adds particles with position, width, height and colour, draws once, and then reads the arrays
 * back from the render. Quads take 4 vertices and 6 indices, boxes 8 and 36, and spheres 289 and
 * 1632. The box and sphere tests also check that the arrays grow with the live particles rather
 * than the quota.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "particle_renderer_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"
#include "tessel/renderer/mesh_command.h"

namespace tessel::test {
namespace {

using BillboardTest = ParticleRendererTest;

// Compares each component within 1e-4.
void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(BillboardTest, PointBillboardCornersUvsColoursAndIndices) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = technique(render);
    // Width 4 and height 2 place the corners 2 across and 1 up or down from (10, 20): (8, 19),
    // (12, 19), (8, 21) and (12, 21), in that order.
    PSParticle3D* a = addParticle(system, Vec3(10, 20, 0), 4, 2, Vec4(1, 0, 0, 1));
    a->uvLowerLeft = Vec2(0.25f, 0.25f);
    a->uvUpperRight = Vec2(0.75f, 0.5f);
    // This second particle's vertices start at 4.
    addParticle(system, Vec3(0, 0, 0));
    drawOnce(system);

    const auto& v = render->getVertices();
    // Two particles give four vertices each.
    ASSERT_EQ(v.size(), 8u);
    expectNear(v[0].position, Vec3(8, 19, 0));
    expectNear(v[1].position, Vec3(12, 19, 0));
    expectNear(v[2].position, Vec3(8, 21, 0));
    expectNear(v[3].position, Vec3(12, 21, 0));
    // Rows = columns = 1 keep the particle's own rectangle.
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(v[0].uv.y, 0.25f);
    EXPECT_FLOAT_EQ(v[3].uv.x, 0.75f);
    EXPECT_FLOAT_EQ(v[3].uv.y, 0.5f);
    EXPECT_EQ(v[1].color.x, 1.0f);
    EXPECT_EQ(v[1].color.y, 0.0f);
    // Each quad is drawn as triangles 0, 1, 3 and 0, 3, 2, with the second quad offset by 4.
    const std::vector<uint16_t> expected = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    EXPECT_EQ(render->getIndices(), expected);

    MeshCommand* command = render->getMeshCommand();
    ASSERT_NE(command, nullptr);
    // The command takes the system's blend, has texture id 0, and draws as transparent.
    EXPECT_EQ(command->getBlendType(), system->getBlendFunc());
    EXPECT_EQ(command->getTextureID(), 0u);
    EXPECT_TRUE(command->isTransparent());
}

TEST_F(BillboardTest, TextureCellsOriginsAndRotation) {
    struct Case {
        const char* name;
        uint16_t rows, columns, cell;
        int32_t origin, rotationType;
        float zRotation;
        Vec2 leftTop, rightBottom;  // the particle's rectangle afterwards
        int cornerAtParticle;       // -1: none
    };
    // In the 2×2 grid, cell 3 takes u 0.5–1 and v 0–0.5, and cell 0 takes u 0–0.5 and v 0.5–1, so
    // the first row sits at the top of v. With rows of 0 taken as 1 and two columns, cell 1 covers
    // u 0.5–1 and all of v. The origins move the quad so that the named corner sits on the
    // particle: vertex 2 for top left and vertex 1 for bottom right.
    const Case cases[] = {
        {"2x2 cell 3", 2, 2, 3, PSBO_CENTER, PSBRT_TEXCOORD, 0, {0.5f, 0.0f}, {1.0f, 0.5f}, -1},
        {"2x2 cell 0", 2, 2, 0, PSBO_CENTER, PSBRT_TEXCOORD, 0, {0.0f, 0.5f}, {0.5f, 1.0f}, -1},
        {"zero rows count as one", 0, 2, 1, PSBO_CENTER, PSBRT_TEXCOORD, 0, {0.5f, 0.0f}, {1.0f, 1.0f}, -1},
        {"top_left", 1, 1, 0, PSBO_TOP_LEFT, PSBRT_TEXCOORD, 0, {0, 0}, {1, 1}, 2},
        {"bottom_right", 1, 1, 0, PSBO_BOTTOM_RIGHT, PSBRT_TEXCOORD, 0, {0, 0}, {1, 1}, 1},
        {"vertex at angle 0", 1, 1, 0, PSBO_TOP_LEFT, PSBRT_VERTEX, 0, {0, 0}, {1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
        render->setTextureCoordsRows(c.rows);
        render->setTextureCoordsColumns(c.columns);
        render->setOrigin(c.origin);
        render->setRotationType(c.rotationType);
        PSParticleSystem3D* system = technique(render);
        // The particle has width 4 and height 6 and sits at (5, 5, 0).
        PSParticle3D* particle = addParticle(system, Vec3(5, 5, 0), 4, 6);
        particle->textureCoordsCurrent = c.cell;
        particle->zRotation = c.zRotation;
        drawOnce(system);
        EXPECT_FLOAT_EQ(particle->uvLowerLeft.x, c.leftTop.x);
        EXPECT_FLOAT_EQ(particle->uvLowerLeft.y, c.leftTop.y);
        EXPECT_FLOAT_EQ(particle->uvUpperRight.x, c.rightBottom.x);
        EXPECT_FLOAT_EQ(particle->uvUpperRight.y, c.rightBottom.y);
        // Only the cases with a corner index check positions.
        if (c.cornerAtParticle >= 0) expectNear(render->getVertices()[c.cornerAtParticle].position, Vec3(5, 5, 0));
    }
}

TEST_F(BillboardTest, VertexRotationAtZeroEqualsTexcoordAndTurnsCornersOtherwise) {
    // The array is indexed by rotation type, which relies on PSBRT_TEXCOORD and PSBRT_VERTEX being
    // 0 and 1.
    std::vector<PSParticleVertex> byType[2];
    for (int32_t type : {PSBRT_TEXCOORD, PSBRT_VERTEX}) {
        PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
        render->setRotationType(type);
        PSParticleSystem3D* system = technique(render);
        addParticle(system, Vec3(1, 2, 3), 4, 2);
        // The second particle, at the origin, is turned a quarter; the first is not turned.
        addParticle(system, Vec3(0, 0, 0), 4, 2)->zRotation = static_cast<float>(M_PI / 2);
        drawOnce(system);
        byType[type] = render->getVertices();
    }
    // The unturned particle comes out the same under both types.
    for (int k = 0; k < 4; ++k) {
        expectNear(byType[0][k].position, byType[1][k].position);
        EXPECT_FLOAT_EQ(byType[0][k].uv.x, byType[1][k].uv.x);
        EXPECT_FLOAT_EQ(byType[0][k].uv.y, byType[1][k].uv.y);
    }
    // A quarter turn: texcoord keeps the corners and turns the uvs, vertex
    // the other way round. Corner 0 (-2, -1) turns by -90 degrees to (-1, 2).
    expectNear(byType[0][4].position, Vec3(-2, -1, 0));
    expectNear(byType[1][4].position, Vec3(-1, 2, 0));
    // The vertex type leaves the uv of corner 0 at v 0.
    EXPECT_NEAR(byType[1][4].uv.y, 0.0f, 1e-6f);
    // The texcoord type turns the uv instead, so corner 0's uv ends at (0, 1).
    EXPECT_NEAR(byType[0][4].uv.x, 0.0f, 1e-6f);
    EXPECT_NEAR(byType[0][4].uv.y, 1.0f, 1e-6f);
}

TEST_F(BillboardTest, BillboardTypesSetAxesAndCulling) {
    struct Case {
        int32_t type;
        bool culled;
        Vec3 corner3;  // of a 2 x 2 billboard at the origin, direction (0, 0, 1)
    };
    // The oriented types stand along the view axis here and collapse; only
    // their culling is checked.
    const Case cases[] = {
        {PSBT_POINT, true, {1, 1, 0}},
        {PSBT_ORIENTED_COMMON, true, {}},
        {PSBT_ORIENTED_SELF, true, {}},
        {PSBT_PERPENDICULAR_COMMON, false, {1, 1, 0}},  // right = up x common direction
        {PSBT_PERPENDICULAR_SELF, false, {1, 1, 0}},    // right = common up x d, up = d x right
    };
    // Point and oriented billboards are culled, while the perpendicular types are drawn from both
    // sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
        render->setType(c.type);
        PSParticleSystem3D* system = technique(render);
        PSParticle3D* particle = addParticle(system, Vec3(0, 0, 0), 2, 2);
        // The direction lies along z, which is the view axis here.
        particle->direction = Vec3(0, 0, 1);
        drawOnce(system);
        ASSERT_NE(render->getMeshCommand(), nullptr);
        EXPECT_EQ(render->getMeshCommand()->isCullFaceEnabled(), c.culled);
        if (c.type != PSBT_ORIENTED_COMMON && c.type != PSBT_ORIENTED_SELF) {
            expectNear(render->getVertices()[3].position, c.corner3);
        }
    }
}

TEST_F(BillboardTest, ManyBillboardsDrawInBatchesWhoseIndicesStayInside) {
    // Three quads past a full batch force a second batch.
    constexpr std::size_t kCount = PSParticle3DQuadRender::kBillboardsPerBatch + 3;
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = technique(render, kCount);
    for (std::size_t i = 0; i < kCount; ++i) addParticle(system, Vec3(0, 0, 0));
    renderer()->clearDrawStats();
    drawOnce(system);
    const PSParticleMeshDraw& draw = render->getDraw();
    ASSERT_EQ(draw.getBatchCount(), 2u);
    // A full batch of 65,536 vertices holds quads of 4, and the three left over need 12.
    EXPECT_EQ(draw.getBatchVertexCapacity(0), 65536);
    EXPECT_EQ(draw.getBatchVertexCapacity(1), 12);
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    // The renderer counts six indices per quad as drawn vertices.
    EXPECT_EQ(renderer()->getDrawnVertices(), static_cast<long>(6 * kCount));
    const auto& indices = render->getIndices();
    const std::size_t firstOfSecond = 6 * PSParticle3DQuadRender::kBillboardsPerBatch;
    // The last quad of the first batch reaches vertex 65,535, the top of the 16-bit range.
    EXPECT_EQ(indices[firstOfSecond - 2], 65535);
    // The second batch counts from 0 again, up to 11 for its three quads.
    EXPECT_EQ(indices[firstOfSecond], 0);
    EXPECT_EQ(*std::max_element(indices.begin() + firstOfSecond, indices.end()), 11);
}

TEST_F(BillboardTest, CloneSharesOnlyTheTexture) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    render->setType(PSBT_PERPENDICULAR_SELF);
    render->setTextureCoordsRows(4);
    render->setDepthWrite(true);
    // The clone copies the settings but takes its own program state.
    auto* copy = static_cast<PSParticle3DQuadRender*>(render->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getGLProgramState(), render->getGLProgramState());
    EXPECT_EQ(copy->getType(), PSBT_PERPENDICULAR_SELF);
    EXPECT_EQ(copy->getTextureCoordsRows(), 4);
    // Four rows give a row step of 1/4.
    EXPECT_FLOAT_EQ(copy->getTextureCoordsRowStep(), 0.25f);
    EXPECT_TRUE(copy->isDepthWrite());
    PSParticleSystem3D* a = technique(render);
    PSParticleSystem3D* b = technique(copy);
    addParticle(a, Vec3());
    addParticle(b, Vec3());
    drawOnce(a);
    drawOnce(b);
    // Each render queues its own mesh command, and the clone's command follows the clone's depth
    // write and perpendicular type.
    EXPECT_NE(copy->getMeshCommand(), render->getMeshCommand());
    EXPECT_TRUE(copy->getMeshCommand()->isDepthWriteEnabled());
    EXPECT_FALSE(copy->getMeshCommand()->isCullFaceEnabled());
}

TEST_F(BillboardTest, NothingIsQueuedWithoutLiveParticlesOrWhenStopped) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = technique(render);
    // With no particles, no batch is made.
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 0u);
    addParticle(system, Vec3());
    // A stopped render queues nothing, even though a particle is alive.
    render->notifyStop();
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 0u);
}

TEST_F(BillboardTest, BoxCornersNeverTurnOnlyTheirUvs) {
    PSParticle3DBoxRender* render = PSParticle3DBoxRender::create();
    PSParticleSystem3D* system = technique(render, 3);
    // Width 2, height 4 and depth 6 about (1, 1, 1) give half extents of 1, 2 and 3.
    PSParticle3D* particle = addParticle(system, Vec3(1, 1, 1), 2, 4);
    particle->depth = 6;
    addParticle(system, Vec3(0, 0, 0));
    drawOnce(system);
    const std::vector<PSParticleVertex> still = render->getVertices();
    particle->zRotation = static_cast<float>(M_PI / 2);
    drawOnce(system);
    const auto& turned = render->getVertices();
    ASSERT_EQ(turned.size(), 16u);
    // Two live boxes from a quota of 3 take 8 vertices and 36 indices each.
    ASSERT_EQ(render->getIndices().size(), 72u);
    // Corner 0 is (1 - 1, 1 - 2, 1 + 3), and corner 7 is (1 + 1, 1 + 2, 1 - 3).
    expectNear(turned[0].position, Vec3(0, -1, 4));
    expectNear(turned[7].position, Vec3(2, 3, -2));
    // Turning the particle moves no corner.
    for (int c = 0; c < 8; ++c) expectNear(turned[c].position, still[c].position);
    // Corner 0's uv (0, 0.75) turned a quarter about z: (-0.75, 0).
    EXPECT_NEAR(still[0].uv.y, 0.75f, 1e-6f);
    EXPECT_NEAR(turned[0].uv.x, -0.75f, 1e-6f);
    EXPECT_NEAR(turned[0].uv.y, 0.0f, 1e-6f);
    const std::vector<uint16_t> second(render->getIndices().begin() + 36, render->getIndices().begin() + 42);
    // The second box's first face repeats the first box's pattern, offset by 8 vertices.
    EXPECT_EQ(second, (std::vector<uint16_t>{8, 10, 11, 8, 9, 10}));
}

// Buffers and arrays follow the live boxes, not the quota: one box at a
// quota of 100,000 once took 13 batches and arrays for every slot.
TEST_F(BillboardTest, BoxesTakeBuffersForTheLiveParticlesOnly) {
    PSParticle3DBoxRender* render = PSParticle3DBoxRender::create();
    // The quota is 100,000, with one box alive.
    PSParticleSystem3D* system = technique(render, 100000);
    addParticle(system, Vec3(0, 0, 0));
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 1u);
    EXPECT_EQ(render->getVertices().size(), 8u);
    EXPECT_EQ(render->getIndices().size(), 36u);

    // Growing past a batch adds one; the new batch's indices start again.
    const std::size_t perBatch = PSParticle3DBoxRender::kBoxesPerBatch;
    // There are perBatch + 10 boxes in all, ten of them in the second batch.
    for (std::size_t i = 1; i < perBatch + 10; ++i) addParticle(system, Vec3(0, 0, 0));
    renderer()->clearDrawStats();
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 2u);
    // Drawn vertices count 36 indices per box.
    EXPECT_EQ(renderer()->getDrawnVertices(), static_cast<long>((perBatch + 10) * 36));
    const auto& indices = render->getIndices();
    ASSERT_EQ(indices.size(), (perBatch + 10) * 36);
    const auto second = indices.begin() + static_cast<std::ptrdiff_t>(perBatch * 36);
    // The second batch's first box gets the same indices as the first batch's first box.
    EXPECT_EQ(std::vector<uint16_t>(second, second + 36), std::vector<uint16_t>(indices.begin(), indices.begin() + 36));
    // Ten boxes of 8 vertices keep the second batch's indices below 80.
    EXPECT_LT(*std::max_element(second, indices.end()), 10u * 8);

    // Once grown, drawing the same boxes again allocates nothing.
    AllocationCounter counter;
    render->render(renderer(), Mat4::IDENTITY, system);
    EXPECT_EQ(counter.count(), 0);
    renderer()->render();
}

TEST_F(BillboardTest, SpheresHaveRadiusHalfTheirWidth) {
    PSSphereRender* render = PSSphereRender::create();
    PSParticleSystem3D* system = technique(render, 2);
    addParticle(system, Vec3(0, 0, 0), 2, 50);
    addParticle(system, Vec3(10, 0, 0), 8, 1);
    drawOnce(system);
    // The template has 289 vertices, and each sphere adds 1632 indices.
    ASSERT_EQ(render->getSphereTemplate().size(), 289u);
    ASSERT_EQ(render->getIndices().size(), 2u * 1632u);
    const auto& v = render->getVertices();
    // Each sphere takes 289 consecutive vertices, in particle order.
    for (std::size_t s = 0; s < 2; ++s) {
        const Vec3 centre = s == 0 ? Vec3(0, 0, 0) : Vec3(10, 0, 0);
        float farthest = 0.0f;
        for (std::size_t i = 289 * s; i < 289 * (s + 1); ++i) farthest = std::max(farthest, (v[i].position - centre).length());
        // The radius is half the width, so 2 gives 1 and 8 gives 4, whatever the height.
        EXPECT_NEAR(farthest, s == 0 ? 1.0f : 4.0f, 1e-4f);
    }
    // The second sphere's first index is offset by the first sphere's 289 vertices.
    EXPECT_EQ(render->getIndices()[1632], 289 + 17);
}

TEST_F(BillboardTest, FiveHundredSpheresDrawInBatchesWithoutWrapping) {
    PSSphereRender* render = PSSphereRender::create();
    PSParticleSystem3D* system = technique(render, 500);
    for (int i = 0; i < 500; ++i) addParticle(system, Vec3(0, 0, 0));
    renderer()->clearDrawStats();
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 3u);  // 226 + 226 + 48
    // Drawn vertices count 1632 indices per sphere.
    EXPECT_EQ(renderer()->getDrawnVertices(), 500L * 1632);
    const auto& indices = render->getIndices();
    // 65,536 / 289 gives 226 whole spheres per batch, so 500 spheres split as 226 + 226 + 48.
    const std::size_t perBatch = 65536 / 289;
    for (std::size_t b = 0; b < 3; ++b) {
        // Batch b holds 226, 226, then 48 spheres.
        const std::size_t spheres = std::min<std::size_t>(perBatch, 500 - b * perBatch);
        const auto first = indices.begin() + static_cast<std::ptrdiff_t>(b * perBatch * 1632);
        // Each batch's indices stay below its sphere count × 289, inside its own vertices.
        EXPECT_LT(*std::max_element(first, first + static_cast<std::ptrdiff_t>(spheres * 1632)), spheres * 289);
    }
}

// Buffers and arrays follow the live spheres, not the quota: one sphere at a
// quota of 10,000 once took 45 batches and arrays for every slot.
TEST_F(BillboardTest, SpheresTakeBuffersForTheLiveParticlesOnly) {
    PSSphereRender* render = PSSphereRender::create();
    // The quota is 10,000, with one sphere alive.
    PSParticleSystem3D* system = technique(render, 10000);
    addParticle(system, Vec3(0, 0, 0));
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 1u);
    EXPECT_EQ(render->getVertices().size(), 289u);
    EXPECT_EQ(render->getIndices().size(), 1632u);

    // Growing past a batch adds one; the new batch's indices start again.
    const std::size_t perBatch = 65536 / 289;
    // There are perBatch + 10 spheres in all, ten of them in the second batch.
    for (std::size_t i = 1; i < perBatch + 10; ++i) addParticle(system, Vec3(0, 0, 0));
    renderer()->clearDrawStats();
    drawOnce(system);
    EXPECT_EQ(render->getDraw().getBatchCount(), 2u);
    // Drawn vertices count 1632 indices per sphere.
    EXPECT_EQ(renderer()->getDrawnVertices(), static_cast<long>((perBatch + 10) * 1632));
    const auto& indices = render->getIndices();
    ASSERT_EQ(indices.size(), (perBatch + 10) * 1632);
    const auto second = indices.begin() + static_cast<std::ptrdiff_t>(perBatch * 1632);
    // The second batch starts with the same indices as the first.
    EXPECT_EQ(std::vector<uint16_t>(second, second + 6), std::vector<uint16_t>(indices.begin(), indices.begin() + 6));
    // Ten spheres keep the second batch's indices below 2890.
    EXPECT_LT(*std::max_element(second, indices.end()), 10u * 289);
}

}  // namespace
}  // namespace tessel::test
