#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/configuration_override.h"
#include "support/headless_director.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/group_command.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;

// One glDrawElements: index count and byte offset into the index buffer.
struct Draw {
    int64_t count;
    int64_t offset;
    bool operator==(const Draw& o) const { return count == o.count && offset == o.offset; }
};

std::ostream& operator<<(std::ostream& out, const Draw& d) {
    return out << "{" << d.count << " @" << d.offset << "}";
}

std::vector<Draw> drawsSinceReset() {
    std::vector<Draw> draws;
    for (const GLCall& call : GLCallCounter::calls()) {
        if (call.name == "glDrawElements") draws.push_back({call.args[1], call.args[3]});
    }
    return draws;
}

// A custom command that records its name when drawn; the depth is set
// directly, as a visiting camera would.
class Probe : public CustomCommand {
public:
    Probe(std::string name, std::vector<std::string>* journal) {
        func = [name, journal] { journal->push_back(name); };
    }
    void setDepth(float depth) { _depth = depth; }
};

// The director's renderer on a real headless GL view. Runs every case with
// and without vertex array objects.
class RendererTest : public test::HeadlessDirectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        test::setVertexArrayObjectsSupported(GetParam());
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
        renderer = director()->getRenderer();
        state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        glGenTextures(2, textures.data());
        quads.assign(kQuads, SpriteQuad{});
        GLCallCounter::reset();
    }
    void TearDown() override {
        glDeleteTextures(2, textures.data());
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
        // The switch above must not outlive the test.
        Configuration::destroyInstance();
    }

    // A quad command over `count` quads of the shared array, at global order z.
    QuadCommand* quad(GLuint texture, float z = 0.0f, int count = 1, bool skip = false) {
        commands.push_back(std::make_unique<QuadCommand>());
        QuadCommand* command = commands.back().get();
        command->init(z, texture, state, BlendFunc::PREMULTIPLIED_ALPHA, quads.data(), count, Mat4(), 0);
        command->setSkipBatching(skip);
        renderer->addCommand(command);
        return command;
    }

    // A probe at global order z; 3D at `depth` when one is given.
    Probe* probe(const std::string& name, float z, float depth = -1.0f, bool transparent = true) {
        probes.push_back(std::make_unique<Probe>(name, &journal));
        Probe* command = probes.back().get();
        command->init(z);
        if (depth >= 0.0f) {
            command->set3D(true);
            command->setDepth(depth);
            command->setTransparent(transparent);
        }
        renderer->addCommand(command);
        return command;
    }

    static constexpr int kQuads = 20000;
    Renderer* renderer = nullptr;
    GLProgramState* state = nullptr;
    std::array<GLuint, 2> textures{};
    std::vector<SpriteQuad> quads;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<std::string> journal;
};

TEST_P(RendererTest, EqualMaterialsAreOneDrawAndADifferentTextureSplitsTheRun) {
    renderer->clearDrawStats();
    for (int i = 0; i < 3; ++i) quad(textures[0]);
    renderer->render();
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{18, 0}}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);

    GLCallCounter::reset();
    quad(textures[0]);
    quad(textures[1]);
    quad(textures[0]);
    renderer->render();
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{6, 0}, {6, 12}, {6, 24}}));

    // Nothing queued since: nothing drawn.
    GLCallCounter::reset();
    renderer->render();
    EXPECT_TRUE(drawsSinceReset().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RendererTest, ACommandSkippingBatchingIsDrawnAloneInQueueOrder) {
    quad(textures[0]);
    quad(textures[0], 0.0f, 1, true);
    quad(textures[0]);
    renderer->render();
    // Each draw starts a fresh array.
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{6, 0}, {6, 0}, {6, 0}}));
}

TEST_P(RendererTest, MoreQuadsThanTheArrayHoldsGoOutInSeveralDraws) {
    // One-quad commands: the array fills at 16,384 quads.
    for (int i = 0; i < Renderer::MAX_QUADS + 1; ++i) quad(textures[0]);
    renderer->render();
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{Renderer::MAX_QUADS * 6, 0}, {6, 0}}));

    // One command larger than the array is split across draws, not copied past its end.
    GLCallCounter::reset();
    quad(textures[1]);
    quad(textures[0], 0.0f, kQuads);
    renderer->render();
    const int rest = kQuads - Renderer::MAX_QUADS;
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{6, 0}, {Renderer::MAX_QUADS * 6, 0}, {rest * 6, 0}}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(RendererTest, CommandsAreDrawnByGlobalOrderThenArrival) {
    for (float z : {3.0f, -1.0f, 0.0f, 2.0f, -5.0f}) probe(std::to_string(static_cast<int>(z)), z);
    probe("0b", 0.0f);
    probe("2b", 2.0f);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"-5", "-1", "0", "0b", "2", "2b", "3"}));
}

TEST_P(RendererTest, ThreeDCommandsSortByDepthOrJoinTheTwoDLists) {
    probe("near", 0.0f, 2.0f);
    probe("far", 0.0f, 10.0f);
    probe("opaque", 0.0f, 0.0f, false);
    probe("flat", 0.0f);
    probe("3d at 1", 1.0f, 0.0f);
    probe("flat at 0.5", 0.5f);
    probe("flat at 2", 2.0f);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"opaque", "far", "near", "flat", "flat at 0.5", "3d at 1",
                                                 "flat at 2"}));
}

std::string depthState() {
    GLboolean write = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    return std::string(glIsEnabled(GL_DEPTH_TEST) ? "test" : "no test") + (write ? ", write" : ", no write");
}

// Opaque 3D draws test and write depth, transparent 3D tests without
// writing, the flat lists follow the 2D depth setting; the queue puts back
// the depth and culling state it found, whatever its commands changed.
TEST_P(RendererTest, EachListDrawsWithItsDepthStateAndTheQueueRestoresTheState) {
    for (const bool depthFor2D : {false, true}) {
        SCOPED_TRACE(depthFor2D ? "2D depth test on" : "2D depth test off");
        renderer->setDepthTest(depthFor2D);
        journal.clear();
        auto record = [this](const std::string& name) { journal.push_back(name + ": " + depthState()); };
        probe("below", -1.0f)->func = [=] { record("below"); };
        probe("opaque", 0.0f, 1.0f, false)->func = [=] {
            record("opaque");
            glDisable(GL_CULL_FACE);  // a mesh may switch culling
        };
        probe("transparent", 0.0f, 1.0f, true)->func = [=] { record("transparent"); };
        probe("flat", 0.0f)->func = [=] { record("flat"); };
        glEnable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        renderer->render();
        const std::string flat = depthFor2D ? "test, write" : "no test, no write";
        EXPECT_EQ(journal, (std::vector<std::string>{"below: " + flat, "opaque: test, write",
                                                     "transparent: test, no write", "flat: " + flat}));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLboolean write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_TRUE(write);
    }
    glDisable(GL_CULL_FACE);
    renderer->setDepthTest(false);
}

// A flush ends the run: after a command that draws by itself (and may bind
// what it likes), quads of the same material apply it again.
TEST_P(RendererTest, AfterAFlushTheNextQuadsApplyTheirMaterialAgain) {
    quad(textures[0]);
    probe("custom", 0.0f)->func = [this] { GLStateCache::bindTexture2D(textures[1]); };
    quad(textures[0]);
    renderer->render();
    int boundFirst = 0;
    for (const GLCall& call : GLCallCounter::calls()) {
        if (call.name == "glBindTexture" && call.args.size() > 1 && call.args[1] == textures[0]) ++boundFirst;
    }
    EXPECT_EQ(boundFirst, 2);
    EXPECT_EQ(drawsSinceReset(), (std::vector<Draw>{{6, 0}, {6, 0}}));
}

TEST_P(RendererTest, AGroupDrawsItsQueueAtItsOwnPlace) {
    probe("outer -1", -1.0f);
    GroupCommand group;
    group.init(0.0f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueId());
    probe("inner 0", 0.0f);
    probe("inner -10", -10.0f);
    renderer->popGroup();
    probe("outer 0", 0.0f);
    probe("outer 1", 1.0f);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"outer -1", "inner -10", "inner 0", "outer 0", "outer 1"}));
}

TEST_P(RendererTest, AGroupDrawingItsOwnQueueIsCutOff) {
    GroupCommand group;
    group.init(0.0f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueId());
    renderer->addCommand(&group);
    probe("inner", 0.0f);
    renderer->popGroup();
    renderer->render();
    EXPECT_FALSE(journal.empty());
    EXPECT_LE(journal.size(), static_cast<size_t>(renderer->getRenderQueueCount()));
}

TEST_P(RendererTest, GroupQueueIdsAreKeptAndReused) {
    const int queues = renderer->getRenderQueueCount();
    auto first = std::make_unique<GroupCommand>();
    const int id = first->getRenderQueueId();
    EXPECT_GT(id, 0);
    for (int i = 0; i < 3; ++i) {
        first->init(static_cast<float>(i));
        EXPECT_EQ(first->getRenderQueueId(), id);
    }
    first.reset();
    GroupCommand second;
    EXPECT_EQ(second.getRenderQueueId(), id);
    EXPECT_EQ(renderer->getRenderQueueCount(), queues + 1);
}

// A queue keeps what was queued into it while its group lives (init keeps
// the id and the queue); given back, it is emptied, so the group handed the
// id next never draws commands whose owner went away with the first group.
TEST_P(RendererTest, AQueueGivenBackIsEmptyForItsNextGroup) {
    auto first = std::make_unique<GroupCommand>();
    first->init(0.0f);
    renderer->addCommand(first.get());
    renderer->pushGroup(first->getRenderQueueId());
    probe("before init", 0.0f);
    first->init(0.0f);
    probe("after init", 0.0f);
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"before init", "after init"}));

    journal.clear();
    renderer->pushGroup(first->getRenderQueueId());
    probe("left behind", 0.0f);
    renderer->popGroup();
    first.reset();
    GroupCommand second;
    second.init(0.0f);
    renderer->addCommand(&second);
    renderer->pushGroup(second.getRenderQueueId());
    probe("second's own", 0.0f);
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"second's own"}));
}

// A dropped command's place draws nothing; the rest keep their order, in
// the queue it was in and the queues around it.
TEST_P(RendererTest, ADroppedCommandIsNotDrawnAndTheRestKeepTheirOrder) {
    GroupCommand group;
    group.init(0.0f);
    probe("outer first", 0.0f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueId());
    probe("inner", 0.0f);
    renderer->popGroup();
    Probe dropped("dropped", &journal);
    dropped.init(0.0f);
    renderer->addCommand(&dropped);
    probe("outer last", 0.0f);
    renderer->dropCommand(&dropped);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"outer first", "inner", "outer last"}));

    // The group itself dropped: nothing of it is drawn.
    journal.clear();
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueId());
    probe("inner", 0.0f);
    renderer->popGroup();
    probe("outer", 0.0f);
    renderer->dropCommand(&group);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"outer"}));
}

// A command's function lets the group it is drawn in go: the rest of that
// group's queue is not drawn, and the render goes on after the group.
TEST_P(RendererTest, AGroupLetGoWhileItsQueueIsDrawnStopsThere) {
    auto group = std::make_unique<GroupCommand>();
    group->init(0.0f);
    renderer->addCommand(group.get());
    renderer->pushGroup(group->getRenderQueueId());
    probe("inner first", 0.0f);
    CustomCommand letGo;
    letGo.func = [&] {
        journal.push_back("let go");
        renderer->dropCommand(group.get());
        group.reset();
    };
    letGo.init(0.0f);
    renderer->addCommand(&letGo);
    probe("inner after", 0.0f);
    renderer->popGroup();
    probe("outer after", 0.0f);
    renderer->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"inner first", "let go", "outer after"}));
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, RendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });

class RendererCullingTest : public test::HeadlessDirectorTest {};

TEST_F(RendererCullingTest, BoxesOffTheWindowAreNotVisible) {
    Renderer* renderer = director()->getRenderer();
    struct Case {
        float x, y, scale, rotation;
        bool visible;
    };
    // The window is 64 x 48 points; the box 10 x 10 with its corner at (x, y).
    const Case cases[] = {
        {0, 0, 1, 0, true},      {-9, -9, 1, 0, true},   {-10.5f, 0, 1, 0, false}, {63, 47, 1, 0, true},
        {64.5f, 0, 1, 0, false}, {0, 48.5f, 1, 0, false}, {-15, -15, 2, 0, true},  {-20.5f, 0, 2, 0, false},
        // A 45 degree turn reaches about 7.07 points further out on each side.
        {-12, 10, 1, 45, true},  {-18, 10, 1, 45, false},
    };
    for (const Case& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.x, c.y, 0, &transform);
        Mat4 turn;
        Mat4::createRotation(Vec3(0, 0, 1), c.rotation * 3.14159265f / 180.0f, &turn);
        // Turn about the box centre.
        Mat4 toCentre, fromCentre;
        Mat4::createTranslation(5 * c.scale, 5 * c.scale, 0, &toCentre);
        Mat4::createTranslation(-5 * c.scale, -5 * c.scale, 0, &fromCentre);
        Mat4 scale;
        Mat4::createScale(c.scale, c.scale, 1, &scale);
        transform = transform * toCentre * turn * fromCentre * scale;
        EXPECT_EQ(renderer->isBoxVisible(transform, Size(10, 10)), c.visible)
            << c.x << "," << c.y << " x" << c.scale << " r" << c.rotation;
    }
}

class MaterialIdTest : public test::HeadlessDirectorTest {
protected:
    void TearDown() override {
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }
};

TEST_F(MaterialIdTest, IsTheHashOfProgramTextureAndBlendUnlessTheProgramHasUniforms) {
    GLProgramState* plain = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* withColor = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_TRUE(plain && withColor);
    ASSERT_FALSE(withColor->getGLProgram()->getUniforms().empty());
    SpriteQuad quad{};
    QuadCommand a, b, c;
    a.init(0, 7, plain, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, Mat4(), 0);
    b.init(5, 7, plain, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, Mat4(), 0);
    c.init(0, 7, plain, BlendFunc::STRAIGHT_ALPHA, &quad, 1, Mat4(), 0);
    EXPECT_NE(a.getMaterialId(), 0u);
    EXPECT_EQ(a.getMaterialId(), b.getMaterialId());
    EXPECT_NE(a.getMaterialId(), c.getMaterialId());

    // The key: program, texture, blend source and destination, 32-bit little-endian.
    const uint32_t key[4] = {plain->getGLProgram()->getProgram(), 7, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    EXPECT_EQ(a.getMaterialId(), XXH32(key, sizeof(key), 0));

    a.init(0, 7, withColor, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, Mat4(), 0);
    b.init(0, 7, withColor, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, Mat4(), 0);
    EXPECT_EQ(a.getMaterialId(), 0u);
    EXPECT_EQ(b.getMaterialId(), 0u);
}

// A node's own model-view is referenced, so the renderer reads it as it is
// at the render; any other matrix is copied when the command is made.
TEST(QuadCommandTest, AReferencedModelViewIsReadAtTheRenderACopiedOneAtInit) {
    SpriteQuad quad{};
    Mat4 modelView;
    QuadCommand command;
    command.initReferencingModelView(0, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    const uint32_t material = command.getMaterialId();
    modelView.m[12] = 5.0f;
    EXPECT_EQ(&command.getModelView(), &modelView);
    command.init(0, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    modelView.m[12] = 9.0f;
    EXPECT_EQ(command.getModelView().m[12], 5.0f);
    EXPECT_EQ(command.getMaterialId(), material);
    command.initReferencingModelView(0, 8, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    EXPECT_EQ(command.getModelView().m[12], 9.0f);
    EXPECT_NE(command.getMaterialId(), material);
}

TEST(RenderCommandTest, WithoutTheThreeDFlagACommandIsFlatAtDepthZero) {
    CustomCommand command;
    command.init(2.0f, Mat4(), RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    command.init(1.0f, Mat4(), 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    EXPECT_EQ(command.getGlobalOrder(), 1.0f);
}

}  // namespace
}  // namespace tessel
