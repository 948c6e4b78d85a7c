/*
 * Exercises the render texture against a live GL context: framebuffer creation, passes drawn
 * between beginWithClear and end, reading pixels back as images, saves queued to the writable
 * directory with their callbacks, and what frames allocate. The fixture runs a fresh scene for
 * each test, points the writable path at a scratch directory, and holds extra references to
 * targets kept outside the scene until teardown. Saves are written only when a frame renders, so
 * tests call stepFrame before checking callbacks or files. GLStep puts a GL state change at a
 * chosen point in the renderer's queue. The parameterized suite crosses save counts, where the
 * saves are asked from and what follows, and checks each callback fires once and the target dies
 * once.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "sprite_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "support/frame_capture.h"
#include "support/gl_call_counter.h"
#include "support/pixel_checks.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

using test::expectPixel;
using test::imagePixel;
using test::Rgba;
// Passed as the depth-stencil format to create; the tests pass 0 to ask for no depth renderbuffer
// at all.
constexpr GLuint kDepth24Stencil8 = 0x88F0;

// Reference colours for expectPixel, both fully opaque so premultiplication does not change them.
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// A GL state change at its place among the queued commands.
struct GLStep {
    // The function runs when the renderer executes the command, not when the step is built.
    explicit GLStep(std::function<void()> f) { command.func = std::move(f); }
    void queue(Renderer* renderer) {
        // The renderer is handed the command's address, so the GLStep must stay alive until the
        // frame that renders it; the tests keep it on the stack across stepFrame.
        command.init(0.0f);
        renderer->addCommand(&command);
    }
    CustomCommand command;
};

class RenderTextureTest : public test::SpriteTest {
protected:
    void SetUp() override {
        // The base fixture goes first so the director and view exist before a scene is run.
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        // One frame so the scene is running before the test adds anything to it.
        stepFrame();
        // Relative save names resolve against this path, so every file a test writes lands in the
        // scratch directory.
        FileUtils::getInstance()->setWritablePath(scratch.path());
    }
    void TearDown() override {
        // Balances the retain each target took in keep.
        for (RenderTexture* target : kept) target->release();
        SpriteTest::TearDown();
    }

    // Kept alive across frames, outside the scene.
    RenderTexture* keep(RenderTexture* target) {
        // A null target passes through untouched, so keep(create(...)) followed by ASSERT_NE still
        // reports a failed create.
        if (target) {
            target->retain();
            kept.push_back(target);
        }
        return target;
    }

    // Red in the top half, blue in the bottom half of the window.
    Node* makePicture() {
        Node* picture = Node::create();
        // Positions are measured from the bottom left, so the red layer is lifted by half the
        // height and the blue one stays at the origin.
        auto* top = LayerColor::create(ColorRGBA(255, 0, 0, 255), kWidth, kHeight / 2);
        top->setPosition(0, kHeight / 2);
        picture->addChild(top);
        picture->addChild(LayerColor::create(ColorRGBA(0, 0, 255, 255), kWidth, kHeight / 2));
        return picture;
    }

    // What the director's next frames allocate, each after `beforeEach`. The
    // test build's GL call log allocates; the engine must not.
    long frameAllocations(int frames, const std::function<void()>& beforeEach = nullptr) {
        // The GL call log allocates, so recording is off while counting; it is switched back on
        // before returning.
        test::GLCallCounter::setRecording(false);
        long allocations = 0;
        for (int frame = 0; frame < frames; ++frame) {
            // Runs before the counter exists, so allocations made by beforeEach itself are never
            // counted.
            if (beforeEach) beforeEach();
            // Advancing the clock by a sixtieth of a second lets mainLoop draw a real frame.
            clock().advance(1.0 / 60);
            view()->makeCurrent();
            // Counts only what happens while it lives, which is the single mainLoop call below.
            test::AllocationCounter counter;
            director()->mainLoop();
            allocations += counter.count();
        }
        test::GLCallCounter::setRecording(true);
        return allocations;
    }

    Scene* scene = nullptr;
    testing::ScratchDir scratch;
    std::vector<RenderTexture*> kept;
};

TEST_F(RenderTextureTest, InitialisationMakesAFramebufferWithTheAskedAttachments) {
    // No depth format is given, so no depth renderbuffer is expected.
    RenderTexture* plain = RenderTexture::create(20, 10);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->getFramebuffer(), 0u);
    EXPECT_EQ(plain->getDepthRenderbuffer(), 0u);
    EXPECT_EQ(plain->getTexture()->getContentSizeInPixels(), Size(20, 10));
    EXPECT_EQ(plain->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    ASSERT_NE(plain->getSprite(), nullptr);
    // GL stores rows bottom first; the flipped sprite shows the texture upright.
    EXPECT_TRUE(plain->getSprite()->isFlippedY());
    // The sprite is owned as a child of the render texture itself.
    EXPECT_EQ(plain->getSprite()->getParent(), plain);
    EXPECT_EQ(plain->getSprite()->getBlendFunc(), BlendFunc::PREMULTIPLIED_ALPHA);

    RenderTexture* deep = RenderTexture::create(20, 10, Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep->getDepthRenderbuffer(), 0u);
    // The current binding is saved first so this inspection can hand the engine back its own
    // state.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, deep->getFramebuffer());
    // A combined depth-stencil format must fill both attachment points with renderbuffers.
    for (GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        GLint type = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &type);
        EXPECT_EQ(type, GL_RENDERBUFFER) << attachment;
    }
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The binding was put back.
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, previous);

    // Zero and negative sizes are refused with null rather than a degenerate framebuffer.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(-5, 10), nullptr);
}

TEST_F(RenderTextureTest, APassRendersIntoTheTextureWhichItsSpriteShowsUpright) {
    RenderTexture* target = RenderTexture::create(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    // Centred, so the full-window sprite lines up with the window and screen pixels can be
    // compared directly.
    target->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(target);
    // Children besides the sprite are never drawn.
    auto* stray = LayerColor::create(ColorRGBA(0, 255, 0, 255));
    target->addChild(stray);

    Node* picture = makePicture();
    // Visiting the picture between beginWithClear and end queues its draws into the texture, not
    // the screen.
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();
    // Nothing reaches the screen until the frame renders the queued pass and then the sprite.
    stepFrame();

    expectPixel(readPixel(10, 40), kRed, "screen top");
    expectPixel(readPixel(10, 5), kBlue, "screen bottom");
    // A clear that asks only for colour records only the colour bit.
    EXPECT_EQ(target->getClearFlags(), static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT));
    testing::saveFramePng("render_texture_screen.png", kWidth, kHeight);

    // Passing true flips rows so row 0 is the top; passing false keeps the GL order, bottom row
    // first.
    Image* flipped = target->newImage(true);
    ASSERT_NE(flipped, nullptr);
    expectPixel(imagePixel(flipped, 5, 0), kRed, "image row 0 is the top");
    expectPixel(imagePixel(flipped, 5, kHeight - 1), kBlue, "image last row is the bottom");
    flipped->release();
    Image* raw = target->newImage(false);
    expectPixel(imagePixel(raw, 5, 0), kBlue, "unflipped row 0 is the bottom");
    raw->release();

    // A later pass with another clear colour replaces the picture.
    target->beginWithClear(0, 1, 0, 1);
    target->end();
    stepFrame();
    expectPixel(readPixel(10, 40), {0, 255, 0, 255}, "cleared green");
}

TEST_F(RenderTextureTest, DepthAndStencilAreClearedAsAsked) {
    struct Case {
        GLuint format;
        float depth;
        int stencil;
        bool drawn;
    };
    // Each case clears depth and stencil to its values, then draws a full red layer under stencil
    // EQUAL 5 and depth LESS; drawn says whether the layer should pass both tests.
    const Case cases[] = {
        {kDepth24Stencil8, 1.0f, 5, true},   // depth passes, stencil equal
        {kDepth24Stencil8, 1.0f, 3, false},  // stencil differs
        {kDepth24Stencil8, 0.0f, 5, false},  // nothing is nearer than 0
        {0, 0.0f, 3, true},                  // without the buffers both tests pass
    };
    for (const Case& c : cases) {
        // Kept, since the target is never added to the scene and must survive until stepFrame and
        // newImage.
        RenderTexture* target = keep(RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, c.format));
        ASSERT_NE(target, nullptr);
        Renderer* renderer = director()->getRenderer();
        // The on and off steps are queued around the layer's commands, so only the layer is tested
        // and later drawing is untouched.
        GLStep on([] {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 5, 0xFF);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
        });
        GLStep off([] {
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_DEPTH_TEST);
        });
        auto* layer = LayerColor::create(ColorRGBA(255, 0, 0, 255));
        target->beginWithClear(0, 0, 0, 1, c.depth, c.stencil);
        on.queue(renderer);
        layer->visit();
        off.queue(renderer);
        target->end();
        stepFrame();
        // The expected flags are the same in every case, the one without depth and stencil buffers
        // included.
        EXPECT_EQ(target->getClearFlags(), static_cast<GLbitfield>(0x4500));
        Image* image = target->newImage();
        ASSERT_NE(image, nullptr);
        // A layer that fails either test leaves the opaque black clear colour.
        expectPixel(imagePixel(image, 8, 8), c.drawn ? kRed : Rgba{0, 0, 0, 255},
                    "depth " + std::to_string(c.depth) + " stencil " + std::to_string(c.stencil));
        image->release();
    }
}

TEST_F(RenderTextureTest, SavedFilesHaveTheTopRowFirstAndTheCallbackHearsThePath) {
    RenderTexture* target = keep(RenderTexture::create(kWidth, kHeight));
    Node* picture = makePicture();
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();

    std::vector<std::string> heard;
    auto callback = [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); };
    // True means the save was queued; the file and the callback both wait for the frame.
    EXPECT_TRUE(target->saveToFile("shot.png", RenderTexture::ImageFormat::PNG, true, callback));
    EXPECT_TRUE(heard.empty());  // written when the frame renders
    stepFrame();
    // The callback hears the full path inside the writable directory, not the bare name.
    ASSERT_EQ(heard, std::vector<std::string>{scratch.path("shot.png")});

    auto* image = new Image();
    ASSERT_TRUE(image->initFromFile(scratch.path("shot.png")));
    EXPECT_EQ(image->getWidth(), kWidth);
    EXPECT_EQ(image->getHeight(), kHeight);
    EXPECT_TRUE(image->hasAlpha());
    // Saved files hold the top row first, like newImage(true).
    expectPixel(imagePixel(image, 3, 0), kRed, "saved top row");
    expectPixel(imagePixel(image, 3, kHeight - 1), kBlue, "saved bottom row");
    image->release();

    // Without alpha and as JPEG: the extension decides, not the format argument.
    target->saveToFile("shot.JPG", RenderTexture::ImageFormat::PNG, false, callback);
    stepFrame();
    // Reads the raw bytes so the encoding can be checked without decoding the image.
    const std::string jpeg = testing::ScratchDir::read(scratch.path("shot.JPG"));
    ASSERT_GE(jpeg.size(), 2u);
    // The leading bytes are those a JPEG file starts with, even though PNG was passed as the
    // format.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
}

TEST_F(RenderTextureTest, AHalfCoveredPixelKeepsItsColourThroughASaveAndALoad) {
    RenderTexture* target = keep(RenderTexture::create(4, 4));
    target->beginWithClear(0.0f, 0.0f, 0.5f, 0.5f);  // premultiplied: full blue at half cover
    target->end();
    stepFrame();
    Image* drawn = target->newImage(true);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->hasPremultipliedAlpha());
    const Rgba before = imagePixel(drawn, 1, 1);
    drawn->release();
    // A half in the clear colour becomes 128 in bytes: 0.5 × 255 = 127.5, rounded up.
    expectPixel(before, {0, 0, 128, 128}, "drawn");

    target->saveToFile("half.png", RenderTexture::ImageFormat::PNG, true);
    stepFrame();
    auto* loaded = new Image();
    ASSERT_TRUE(loaded->initFromFile(scratch.path("half.png")));
    // Byte for byte: any alpha conversion done by the save and the load must bring 0, 0, 128, 128
    // back unchanged.
    expectPixel(imagePixel(loaded, 1, 1), before, "saved and loaded");
    loaded->release();
}

TEST_F(RenderTextureTest, NamesLeavingTheWritableDirectoryAndFailedWritesReachTheCallbackAsEmptyPaths) {
    RenderTexture* target = keep(RenderTexture::create(8, 8));
    std::vector<std::string> heard;
    auto callback = [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); };
    // The empty name, parent steps, an absolute path, a subdirectory and a backslash are all
    // refused.
    for (const char* name : {"", "..", "../escape.png", "/tmp/absolute.png", "sub/dir.png", "back\\slash.png"}) {
        heard.clear();
        // Refusal is immediate: false is returned and the callback hears an empty path before any
        // frame.
        EXPECT_FALSE(target->saveToFile(name, RenderTexture::ImageFormat::PNG, true, callback)) << name;
        EXPECT_EQ(heard, std::vector<std::string>{""}) << name;
    }
    stepFrame();
    // No refused name wrote anything outside the scratch directory.
    EXPECT_FALSE(testing::ScratchDir::read(scratch.path() + "../escape.png").size() > 0);

    // A directory that does not exist: the write fails and the callback learns it.
    FileUtils::getInstance()->setWritablePath(scratch.path("missing/"));
    heard.clear();
    // The name itself is accepted; the failure only appears at write time, when the frame renders.
    EXPECT_TRUE(target->saveToFile("lost.png", RenderTexture::ImageFormat::PNG, true, callback));
    stepFrame();
    EXPECT_EQ(heard, std::vector<std::string>{""});
}

TEST_F(RenderTextureTest, ASaveCallbackMayTakeItsRenderTextureOutOfTheScene) {
    // Longer than any string kept inside its own object: a freed one is caught.
    const std::string level = "level-name-long-enough-to-live-on-the-heap";
    // Not kept: once the scene owns the target, removing it from the scene drops its last
    // reference.
    RenderTexture* target = RenderTexture::create(kWidth, kHeight);
    const size_t childrenBefore = scene->getChildrenCount();
    scene->addChild(target);
    target->beginWithClear(0, 0, 1, 1);
    target->end();
    stepFrame();  // the scene holds the last reference now

    std::vector<std::string> heard;
    target->saveToFile("capture.png", RenderTexture::ImageFormat::PNG, true,
                       [&heard, level](RenderTexture* saved, const std::string& path) {
                           // Removing the target inside its own callback may destroy it; pushing
                           // the captured string afterwards shows the callback object outlives
                           // that.
                           saved->removeFromParent();  // "save the capture, then drop the capture node"
                           heard.push_back(path);
                           heard.push_back(level);
                       });
    stepFrame();  // its sprite is drawn after the save
    EXPECT_EQ(heard, (std::vector<std::string>{scratch.path("capture.png"), level}));
    // The callback's removal took effect, leaving the scene's children as they were before.
    EXPECT_EQ(scene->getChildrenCount(), childrenBefore);
    auto* image = new Image();
    ASSERT_TRUE(image->initFromFile(scratch.path("capture.png")));
    expectPixel(imagePixel(image, 1, 1), kBlue, "saved");
    image->release();
    // One more frame with the target gone, so nothing from its save remains queued.
    stepFrame();
}

TEST_F(RenderTextureTest, ASaveStartedFromASaveCallbackIsWrittenByTheNextRender) {
    const std::string level = "level-name-long-enough-to-live-on-the-heap";
    RenderTexture* target = RenderTexture::create(kWidth, kHeight);
    const size_t childrenBefore = scene->getChildrenCount();
    scene->addChild(target);
    Node* picture = makePicture();
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();
    stepFrame();

    std::vector<std::string> heard;
    // Builds callbacks that prefix the path they hear with a label, so the order of calls can be
    // checked.
    auto hear = [&heard](const char* what) {
        return [&heard, what](RenderTexture*, const std::string& path) { heard.push_back(what + (" " + path)); };
    };
    // The full picture, then from its callback (heard once the frame has
    // drawn everything) a thumbnail, whose callback drops the capture, and a
    // third save: both read the texture at once and are written by the next
    // frame's render.
    target->saveToFile("full.png", RenderTexture::ImageFormat::PNG, true,
                       [&, level](RenderTexture* saved, const std::string& path) {
                           heard.push_back("full " + path);
                           // Asked from inside a save callback, so it cannot be written by the
                           // frame that is finishing.
                           const bool thumb = saved->saveToFile(
                               "thumb.png", RenderTexture::ImageFormat::PNG, true,
                               [&heard](RenderTexture* again, const std::string& thumbPath) {
                                   again->removeFromParent();
                                   heard.push_back("thumb " + thumbPath);
                               });
                           const bool extra =
                               saved->saveToFile("extra.png", RenderTexture::ImageFormat::PNG, true, hear("extra"));
                           // Records both return values; "11" means both saves were accepted.
                           heard.push_back(std::to_string(thumb) + std::to_string(extra) + " " + level);
                       });
    stepFrame();
    // After the first frame only the full save has been heard; the nested saves are still waiting.
    EXPECT_EQ(heard, (std::vector<std::string>{"full " + scratch.path("full.png"), "11 " + level}));
    stepFrame();
    // The next frame writes both nested saves in the order they were asked.
    EXPECT_EQ(heard, (std::vector<std::string>{"full " + scratch.path("full.png"), "11 " + level,
                                               "thumb " + scratch.path("thumb.png"),
                                               "extra " + scratch.path("extra.png")}));
    // The thumbnail's callback took the target out of the scene.
    EXPECT_EQ(scene->getChildrenCount(), childrenBefore);
    for (const char* name : {"full.png", "thumb.png", "extra.png"}) {
        auto* image = new Image();
        ASSERT_TRUE(image->initFromFile(scratch.path(name))) << name;
        // All three saves read the same picture, so each file has red on its top row.
        expectPixel(imagePixel(image, 3, 0), kRed, std::string(name) + " top row");
        image->release();
    }
    // A further frame after the target left, with nothing of its saves remaining queued.
    stepFrame();
}


TEST_F(RenderTextureTest, FramesWithNoSaveWaitingAllocateNothing) {
    RenderTexture* target = RenderTexture::create(16, 16);
    scene->addChild(target);
    Node* picture = makePicture();
    // Retained because the picture is never added to the scene and is visited every frame.
    picture->retain();
    // Drawn into every frame, and saved once: the spent save stays ready.
    auto drawPass = [&] {
        target->beginWithClear(0, 0, 0, 0);
        picture->visit();
        target->end();
    };
    drawPass();
    target->saveToFile("once.png", RenderTexture::ImageFormat::PNG, true);
    stepFrame();
    ASSERT_FALSE(testing::ScratchDir::read(scratch.path("once.png")).empty());
    // Warm-up frames, so any first-use allocations happen before counting starts.
    for (int frame = 0; frame < 3; ++frame) {
        drawPass();
        stepFrame();
    }
    // drawPass runs outside the counter, so zero means mainLoop reuses the spent save and the pass
    // commands without allocating.
    EXPECT_EQ(frameAllocations(5, drawPass), 0);
    picture->release();
}

// Fills its render texture twice as the frame's draw visits it: each pass
// has commands of its own, used again once drawn.
class TwoPassesInTheDraw : public Node {
public:
    // Built like the engine's other nodes: init, then autorelease, so the scene becomes the owner.
    static TwoPassesInTheDraw* create(RenderTexture* target, Node* picture) {
        auto* node = new TwoPassesInTheDraw(target, picture);
        node->init();
        node->autorelease();
        return node;
    }
    // Both passes are queued inside the frame's own visit, before the node's normal visit of its
    // children.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        for (int pass = 0; pass < 2; ++pass) {
            _target->beginWithClear(0, 0, 0, 0);
            _picture->visit();
            _target->end();
        }
        Node::visit(renderer, parentTransform, parentFlags);
    }
    using Node::visit;

private:
    // Neither pointer is owned; the test keeps the picture alive and the scene keeps the target.
    TwoPassesInTheDraw(RenderTexture* target, Node* picture) : _target(target), _picture(picture) {}
    RenderTexture* _target;
    Node* _picture;
};

TEST_F(RenderTextureTest, PassesInTheFrameDrawAllocateNothingOnceWarm) {
    RenderTexture* target = RenderTexture::create(16, 16);
    scene->addChild(target);
    Node* picture = makePicture();
    picture->retain();  // drawn only into the texture
    // Z order -1 visits this node before the target, so both passes are queued ahead of the
    // target's sprite.
    scene->addChild(TwoPassesInTheDraw::create(target, picture), -1);
    // Warm-up frames before counting.
    for (int frame = 0; frame < 3; ++frame) stepFrame();
    EXPECT_EQ(frameAllocations(5), 0);
    picture->release();
}

// A render texture that counts its destructions.
class CountedRenderTexture : public RenderTexture {
public:
    static CountedRenderTexture* create(int width, int height, int* deaths) {
        auto* target = new CountedRenderTexture(deaths);
        // Not yet autoreleased, so a failed init is undone with delete rather than release.
        if (!target->initWithWidthAndHeight(width, height, Texture2D::PixelFormat::RGBA8888)) {
            delete target;
            return nullptr;
        }
        target->autorelease();
        return target;
    }
    // Writes through to a counter owned by the test, which checks it after the pools drain.
    ~CountedRenderTexture() override { ++*_deaths; }

private:
    explicit CountedRenderTexture(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

// A render texture that asks for a save as it is destroyed.
class SavingAtItsEnd : public RenderTexture {
public:
    static SavingAtItsEnd* create(std::vector<std::string>* heard) {
        auto* target = new SavingAtItsEnd(heard);
        // The init result is not checked; the test relies only on the save asked for in the
        // destructor.
        target->initWithWidthAndHeight(8, 8, Texture2D::PixelFormat::RGBA8888);
        target->autorelease();
        return target;
    }
    ~SavingAtItsEnd() override {
        // Copied into a local so the lambda captures the vector pointer, not the object being
        // destroyed.
        std::vector<std::string>* heard = _heard;
        const bool asked = saveToFile("last.png", ImageFormat::PNG, true,
                                      [heard](RenderTexture*, const std::string& path) { heard->push_back(path); });
        heard->push_back(asked ? "asked" : "refused");
    }

private:
    explicit SavingAtItsEnd(std::vector<std::string>* heard) : _heard(heard) {}
    std::vector<std::string>* _heard;
};

TEST_F(RenderTextureTest, ASaveAskedForAsTheRenderTextureIsDestroyedIsRefused) {
    std::vector<std::string> heard;
    scene->addChild(SavingAtItsEnd::create(&heard));
    stepFrame();
    // Scene removal drops the only reference, running the destructor and its save request.
    scene->removeAllChildren();
    // The callback hears an empty path straight away, and only then does the destructor record the
    // refusal.
    EXPECT_EQ(heard, (std::vector<std::string>{"", "refused"}));
    stepFrame();  // nothing of it is left queued
    EXPECT_TRUE(testing::ScratchDir::read(scratch.path("last.png")).empty());
}

// Where the saves are asked from: before the frame, inside another save's callback, or from a
// command run during the render.
enum class AskedFrom { OutsideARender, ASaveCallback, ACommandInTheRender };
// What happens right after the saves are asked: nothing, the target leaves the scene, the scene is
// replaced, or the director ends.
enum class Then { Nothing, LetGo, SceneReplaced, DirectorEnded };
using SaveRow = std::tuple<int, AskedFrom, Then>;

class RenderTextureSaves : public RenderTextureTest, public ::testing::WithParamInterface<SaveRow> {};

TEST_P(RenderTextureSaves, EachSaveIsWrittenOnceOrToldItWasNotAndTheHoldsGo) {
    const int saves = std::get<0>(GetParam());
    const AskedFrom from = std::get<1>(GetParam());
    const Then then = std::get<2>(GetParam());

    int deaths = 0;
    CountedRenderTexture* target = CountedRenderTexture::create(16, 16, &deaths);
    ASSERT_NE(target, nullptr);
    scene->addChild(target);
    target->beginWithClear(1, 0, 0, 1);
    target->end();
    // From here on the scene alone owns the target, so each Then branch decides when it dies.
    stepFrame();  // the scene holds the only reference now

    // Indexed by the save count, which runs from 1 to 3.
    const std::vector<std::string> names{"first.png", "second.jpg", "third.png"};
    std::vector<std::string> heard;
    auto hear = [&heard](const std::string& what) {
        return [&heard, what](RenderTexture*, const std::string& path) { heard.push_back(what + " " + path); };
    };
    // Asks for the saves, then applies the row's Then action straight away in the same context.
    auto askSaves = [&] {
        for (int i = 0; i < saves; ++i) {
            EXPECT_TRUE(target->saveToFile(names[i], RenderTexture::ImageFormat::PNG, true, hear(names[i])));
        }
        switch (then) {
            case Then::Nothing: break;
            case Then::LetGo: target->removeFromParent(); break;
            case Then::SceneReplaced: director()->replaceScene(Scene::create()); break;
            case Then::DirectorEnded: director()->end(); break;
        }
    };

    // Always built, but queued only when the saves are to be asked from a command in the render.
    GLStep asking(askSaves);
    std::vector<std::string> expected;
    switch (from) {
        case AskedFrom::OutsideARender: askSaves(); break;
        case AskedFrom::ASaveCallback:
            // Heard once the frame has drawn everything: saves asked from the
            // callback are written by the next frame's render.
            target->saveToFile("trigger.png", RenderTexture::ImageFormat::PNG, true,
                               [&](RenderTexture*, const std::string& path) {
                                   heard.push_back("trigger " + path);
                                   askSaves();
                               });
            // The trigger's own callback comes first in what is expected.
            expected = {"trigger " + scratch.path("trigger.png")};
            break;
        // Queued into the renderer, so askSaves runs while the frame is being rendered.
        case AskedFrom::ACommandInTheRender: asking.queue(director()->getRenderer()); break;
    }
    // When the saves are asked outside a render, the director has already ended and no frame is
    // stepped; otherwise one frame runs the trigger or command, which ends it.
    if (then == Then::DirectorEnded) {
        if (from != AskedFrom::OutsideARender) stepFrame();
    } else {
        // Two frames: one to reach the trigger or command, and one more to write saves asked from
        // there.
        stepFrame();
        stepFrame();
    }
    endDirector();
    // Draining the pool releases the last autoreleased references so the destruction count is
    // final.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    // Saves asked for during the scene's render join the director's last
    // render of the same frame; the others wait for a render that never comes.
    const bool written = then != Then::DirectorEnded || from == AskedFrom::ACommandInTheRender;
    // Saves that are never written still call back once, with an empty path.
    for (int i = 0; i < saves; ++i) expected.push_back(names[i] + " " + (written ? scratch.path(names[i]) : ""));
    EXPECT_EQ(heard, expected);
    for (int i = 0; i < saves; ++i) {
        auto* image = new Image();
        const bool read = image->initFromFile(scratch.path(names[i]));
        EXPECT_EQ(read, written) << names[i];
        if (read) {
            EXPECT_EQ(image->getWidth(), 16) << names[i];
            const Rgba pixel = imagePixel(image, 0, 0);
            // Loose bounds, because second.jpg is lossy: red stays near full and blue near zero.
            EXPECT_GT(pixel[0], 240) << names[i];
            EXPECT_LT(pixel[2], 16) << names[i];
        }
        image->release();
    }
    // Every row destroys the target exactly once, whatever happened to its saves.
    EXPECT_EQ(deaths, 1);
}

// Builds names such as 2SavesFromACommandThenLetGo; both arrays are indexed by enum value, so
// their order must follow the enum declarations.
std::string saveRowName(const ::testing::TestParamInfo<SaveRow>& info) {
    static const char* const froms[] = {"Outside", "FromASaveCallback", "FromACommand"};
    static const char* const thens[] = {"ThenNothing", "ThenLetGo", "ThenSceneReplaced", "ThenDirectorEnded"};
    return std::to_string(std::get<0>(info.param)) + "Saves" + froms[static_cast<int>(std::get<1>(info.param))] +
           thens[static_cast<int>(std::get<2>(info.param))];
}

// Crosses every count, source and follow-up: 3 × 3 × 4 = 36 rows.
INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureSaves,
                         ::testing::Combine(::testing::Values(1, 2, 3),
                                            ::testing::Values(AskedFrom::OutsideARender,
                                                              AskedFrom::ASaveCallback,
                                                              AskedFrom::ACommandInTheRender),
                                            ::testing::Values(Then::Nothing, Then::LetGo, Then::SceneReplaced,
                                                              Then::DirectorEnded)),
                         saveRowName);

}  // namespace
}  // namespace tessel
