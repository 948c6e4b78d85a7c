/*
 * Checks that ParticleSystemQuad::create reads a particle property list into the system's
 * parameters. plistText turns a key-to-text map into property-list XML, and gravityList supplies a
 * full gravity-mode dictionary. The fixture writes lists and PNG images into a scratch directory
 * that SetUp adds as a search path, so create can find them by bare or relative name. Log lines
 * are routed through setLogForwarder into missingLines, which lets a test check what loading
 * reported. TearDown empties the texture cache and destroys the FileUtils instance, so each test
 * starts with no cached images and no leftover search path.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/renderer/texture_cache.h"
#include "tmx_test_support.h"

namespace tessel {
namespace {

// A property list as the particle editors write it: one dictionary of
// reals, integers and strings.
std::string plistText(const std::map<std::string, std::string>& entries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    // Iterating a std::map visits keys in sorted order, so entries appear alphabetically in the
    // output, not in the order they were listed.
    for (const auto& [key, value] : entries) {
        text += "\t<key>" + key + "</key>\n\t";
        // Only these three keys are written as strings; every other value is typed by its text, so
        // a new string key must be added here or it would be written as a number.
        const bool isString = key == "configName" || key == "textureFileName" || key == "textureImageData";
        // Text made only of digits and minus signs becomes an integer, so "50" and "-1" are
        // integers while "1.5" and "770.9" are reals; an empty value of a non-string key would
        // also count as an integer.
        const bool isInteger = value.find_first_not_of("-0123456789") == std::string::npos;
        if (isString) {
            text += "<string>" + value + "</string>\n";
        } else if (value == "true" || value == "false") {
            // Boolean values use the self-closing <true/> and <false/> forms.
            text += "<" + value + "/>\n";
        } else {
            // For example {"gravityy", "-9.5"} gives <real>-9.5</real> and {"maxParticles", "50"}
            // gives <integer>50</integer>.
            text += (isInteger ? "<integer>" : "<real>") + value + (isInteger ? "</integer>\n" : "</real>\n");
        }
    }
    return text + "</dict>\n</plist>\n";
}

// No textureFileName key is present, so a system loaded from this list has no texture unless a
// test adds one; emitterType 0 selects gravity mode.
std::map<std::string, std::string> gravityList() {
    return {{"maxParticles", "50"}, {"angle", "90"}, {"angleVariance", "10"}, {"duration", "-1"},
            {"blendFuncSource", "770"}, {"blendFuncDestination", "1"}, {"startColorRed", "1"},
            {"startColorGreen", "0.5"}, {"startColorBlue", "0.25"}, {"startColorAlpha", "1"},
            {"startColorVarianceRed", "0.1"}, {"startColorVarianceGreen", "0.2"}, {"startColorVarianceBlue", "0.3"},
            {"startColorVarianceAlpha", "0.4"}, {"finishColorRed", "0"}, {"finishColorGreen", "0.1"},
            {"finishColorBlue", "0.2"}, {"finishColorAlpha", "0"}, {"finishColorVarianceRed", "0.05"},
            {"finishColorVarianceGreen", "0.06"}, {"finishColorVarianceBlue", "0.07"},
            {"finishColorVarianceAlpha", "0.08"}, {"startParticleSize", "32"}, {"startParticleSizeVariance", "4"},
            {"finishParticleSize", "-1"}, {"finishParticleSizeVariance", "2"}, {"sourcePositionx", "160"},
            {"sourcePositiony", "240"}, {"sourcePositionVariancex", "7"}, {"sourcePositionVariancey", "8"},
            {"rotationStart", "15"}, {"rotationStartVariance", "5"}, {"rotationEnd", "45"},
            {"rotationEndVariance", "6"}, {"emitterType", "0"}, {"gravityx", "1.5"}, {"gravityy", "-9.5"},
            {"speed", "60"}, {"speedVariance", "20"}, {"radialAcceleration", "3"}, {"radialAccelVariance", "1"},
            {"tangentialAcceleration", "-4"}, {"tangentialAccelVariance", "2"}, {"rotationIsDir", "true"},
            {"particleLifespan", "2"}, {"particleLifespanVariance", "0.5"}, {"yCoordFlipped", "-1"}};
}

// Function-local static, reachable from the plain function captureMissing, which has no captures;
// tests clear it before each capture.
std::vector<std::string>& missingLines() {
    static std::vector<std::string> lines;
    return lines;
}
// A free function so it can be passed to setLogForwarder as a pointer; each forwarded line is
// appended.
void captureMissing(const char* line) { missingLines().push_back(line); }

class ParticlePlistTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Lists are opened by name relative to the scratch directory, so the path must be
        // searchable before any create call.
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    void TearDown() override {
        // Cleared before the base teardown so an image cached under a name in one test is not
        // returned for a file of the same name written later.
        TextureCache::getInstance()->removeAllTextures();
        SpriteTest::TearDown();
        // Destroyed last so the next test's FileUtils::getInstance starts without this test's
        // scratch search path.
        FileUtils::destroyInstance();
    }
    void writeList(const std::string& name, const std::map<std::string, std::string>& entries) {
        dir.write(name, plistText(entries));
    }
    // A PNG whose width tells the files apart.
    void writeImage(const std::string& name, int width) {
        dir.write(name, "");
        // Two rows high with four channels of opaque white; only the width differs between files.
        testing::writePng(dir.path(name), width, 2, 4, testing::solidRgba(width, 2, 255, 255, 255, 255));
    }
    testing::ScratchDir dir;
};

TEST_F(ParticlePlistTest, EveryKeyReachesItsParameter) {
    writeList("fire.plist", gravityList());
    ParticleSystemQuad* s = ParticleSystemQuad::create("fire.plist");
    ASSERT_NE(s, nullptr);
    // The stored path is the resolved one inside the scratch directory, not the bare name passed
    // to create.
    EXPECT_EQ(s->getPlistFile(), dir.path("fire.plist"));
    EXPECT_EQ(s->getTotalParticles(), 50);
    EXPECT_EQ(s->getAngle(), 90);
    EXPECT_EQ(s->getAngleVar(), 10);
    EXPECT_EQ(s->getDuration(), -1);
    // The integer pair 770 and 1 from the list reads back as BlendFunc::ADDITIVE_ALPHA.
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::ADDITIVE_ALPHA);
    EXPECT_EQ(s->getStartColor(), ColorRGBAFloat(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(s->getStartColorVar(), ColorRGBAFloat(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(s->getEndColor(), ColorRGBAFloat(0, 0.1f, 0.2f, 0));
    EXPECT_EQ(s->getEndColorVar(), ColorRGBAFloat(0.05f, 0.06f, 0.07f, 0.08f));
    EXPECT_EQ(s->getStartSize(), 32);
    EXPECT_EQ(s->getStartSizeVar(), 4);
    EXPECT_EQ(s->getEndSize(), -1);
    EXPECT_EQ(s->getEndSizeVar(), 2);
    // sourcePositionx and sourcePositiony place the node itself at (160, 240); the source position
    // stays at the origin.
    EXPECT_EQ(s->getPosition(), Vec2(160, 240));
    EXPECT_EQ(s->getSourcePosition(), Vec2(0, 0));
    EXPECT_EQ(s->getPosVar(), Vec2(7, 8));
    EXPECT_EQ(s->getStartSpin(), 15);
    EXPECT_EQ(s->getStartSpinVar(), 5);
    EXPECT_EQ(s->getEndSpin(), 45);
    EXPECT_EQ(s->getEndSpinVar(), 6);
    EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(s->getGravity(), Vec2(1.5f, -9.5f));
    EXPECT_EQ(s->getSpeed(), 60);
    EXPECT_EQ(s->getSpeedVar(), 20);
    EXPECT_EQ(s->getRadialAccel(), 3);
    EXPECT_EQ(s->getRadialAccelVar(), 1);
    EXPECT_EQ(s->getTangentialAccel(), -4);
    EXPECT_EQ(s->getTangentialAccelVar(), 2);
    EXPECT_TRUE(s->getRotationIsDir());
    EXPECT_EQ(s->getLife(), 2);
    EXPECT_EQ(s->getLifeVar(), 0.5f);
    // No key gives the rate; it is derived as maxParticles / particleLifespan, here 50 / 2 = 25,
    // with the lifespan variance ignored.
    EXPECT_EQ(s->getEmissionRate(), 25);
    EXPECT_EQ(s->getYCoordFlipped(), -1);
    // The list names no texture file and holds no image data, so no texture is set.
    EXPECT_EQ(s->getTexture(), nullptr);

    // Absent keys read as 0; yCoordFlipped as 1.
    writeList("bare.plist", {{"maxParticles", "3"}});
    ParticleSystemQuad* bare = ParticleSystemQuad::create("bare.plist");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getTotalParticles(), 3);
    EXPECT_EQ(bare->getSpeed(), 0);
    // Absent blend keys give the pair {0, 0}, not a default blend function.
    EXPECT_EQ(bare->getBlendFunc(), (BlendFunc{0, 0}));
    EXPECT_EQ(bare->getYCoordFlipped(), 1);

    // A missing list is an empty dictionary: a system of no particles, and
    // a line that names the file. A found list says nothing.
    missingLines().clear();
    setLogForwarder(&captureMissing);
    // Loading the found list inside the capture checks that only the missing file produces a log
    // line.
    ParticleSystemQuad::create("bare.plist");
    ParticleSystemQuad* missing = ParticleSystemQuad::create("nowhere.plist");
    setLogForwarder(nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTotalParticles(), 0);
    // Updating a system with no capacity emits nothing.
    missing->update(1.0f);
    EXPECT_EQ(missing->getParticleCount(), 0);
    ASSERT_EQ(missingLines().size(), 1u);
    EXPECT_NE(missingLines()[0].find("nowhere.plist"), std::string::npos) << missingLines()[0];

    // A file that is no property list reads as one that is empty, unsaid.
    dir.write("garbage.plist", "not a property list\n");
    missingLines().clear();
    setLogForwarder(&captureMissing);
    ParticleSystemQuad* unreadable = ParticleSystemQuad::create("garbage.plist");
    setLogForwarder(nullptr);
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->getTotalParticles(), 0);
    // An unparsed file also names no texture, so none is set.
    EXPECT_EQ(unreadable->getTexture(), nullptr);
    EXPECT_TRUE(missingLines().empty());
}

TEST_F(ParticlePlistTest, RadiusModeAndTheEmitterType) {
    // emitterType 1 selects radius mode; the values have fractions so that truncation in the named
    // case below shows.
    std::map<std::string, std::string> radius = {{"maxParticles", "10"}, {"emitterType", "1"},
                                                 {"maxRadius", "12.7"}, {"maxRadiusVariance", "2.5"},
                                                 {"minRadius", "3.9"}, {"rotatePerSecond", "30.5"},
                                                 {"rotatePerSecondVariance", "1.5"}, {"particleLifespan", "1"}};
    writeList("radius.plist", radius);
    ParticleSystemQuad* plain = ParticleSystemQuad::create("radius.plist");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_FLOAT_EQ(plain->getStartRadius(), 12.7f);
    EXPECT_FLOAT_EQ(plain->getStartRadiusVar(), 2.5f);
    EXPECT_FLOAT_EQ(plain->getEndRadius(), 3.9f);
    // minRadiusVariance is absent, so the end radius variance reads 0.
    EXPECT_EQ(plain->getEndRadiusVar(), 0);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecond(), 30.5f);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecondVar(), 1.5f);

    // With a configName present, the radius values read back whole: 12.7 becomes 12, 3.9 becomes 3
    // and 30.5 becomes 30, truncated rather than rounded.
    radius["configName"] = "ring";
    radius["blendFuncSource"] = "770.9";
    writeList("named.plist", radius);
    ParticleSystemQuad* named = ParticleSystemQuad::create("named.plist");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getConfigName(), "ring");
    EXPECT_EQ(named->getStartRadius(), 12);
    EXPECT_EQ(named->getEndRadius(), 3);
    EXPECT_EQ(named->getRotatePerSecond(), 30);
    // The blend source 770.9 is truncated to 770 in either mode.
    EXPECT_EQ(named->getBlendFunc().src, 770u);

    // Emitter types other than 0 and 1 make create return nullptr rather than a system.
    for (const char* type : {"2", "-1"}) {
        radius["emitterType"] = type;
        writeList("bad.plist", radius);
        EXPECT_EQ(ParticleSystemQuad::create("bad.plist"), nullptr) << type;
    }
    // A negative count or one too large for a system also fails the whole load.
    for (const char* count : {"-4", "100000000"}) {
        writeList("huge.plist", {{"maxParticles", count}});
        EXPECT_EQ(ParticleSystemQuad::create("huge.plist"), nullptr) << count;
    }
}

TEST_F(ParticlePlistTest, TextureNamesResolveAgainstTheListsDirectory) {
    // The widths 4, 2 and 8 identify which of the three files was loaded.
    writeImage("a/n.png", 4);
    writeImage("b/n.png", 2);
    writeImage("n.png", 8);
    // A list in a subdirectory looks for the texture's file name in its own directory: b/l.plist
    // naming a/n.png loads b/n.png (width 2), while a list at the root uses the name as given, so
    // l.plist naming a/n.png loads a/n.png (width 4).
    const struct {
        const char* list;
        const char* texture;
        int expectedWidth;
    } cases[] = {{"b/l.plist", "a/n.png", 2}, {"a/l.plist", "a/n.png", 4}, {"b/l.plist", "n.png", 2},
                 {"l.plist", "a/n.png", 4}, {"l.plist", "n.png", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " names " + c.texture);
        auto entries = gravityList();
        entries["textureFileName"] = c.texture;
        writeList(c.list, entries);
        ParticleSystemQuad* s = ParticleSystemQuad::create(c.list);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelWidth(), c.expectedWidth);
        // The blend function from the list is kept after the texture is set.
        EXPECT_EQ(s->getBlendFunc(), BlendFunc::ADDITIVE_ALPHA);
        // Every case loads an n.png, so the cache is emptied to make the next case read its file
        // from disk.
        TextureCache::getInstance()->removeAllTextures();
    }
}

TEST_F(ParticlePlistTest, EmbeddedTexturesAreBase64OfCompressedImages) {
    writeImage("embedded.png", 6);
    // The raw PNG bytes are what gets compressed and embedded below.
    const std::string png = testing::ScratchDir::read(dir.path("embedded.png"));
    const std::vector<unsigned char> bytes(png.begin(), png.end());

    // With zlib, window bits 15 + 16 write a gzip stream and 15 a zlib stream; both must decode.
    for (int windowBits : {15 + 16, 15}) {
        auto entries = gravityList();
        // The named file does not exist, so a texture can only come from the embedded data.
        entries["textureFileName"] = "spark.png";  // not on disk
        entries["textureImageData"] = test::base64Of(test::deflateBytes(bytes, windowBits));
        writeList("embedded.plist", entries);
        ParticleSystemQuad* s = ParticleSystemQuad::create("embedded.plist");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelWidth(), 6);
        // A right texture coordinate of 1 shows the whole embedded image is mapped onto each quad.
        EXPECT_EQ(s->getQuads()[0].br.texCoord.u, 1.0f);
        TextureCache::getInstance()->removeAllTextures();
    }

    // Only empty data still gives a system, with no texture since spark.png is absent; data that
    // is not base64, not compressed, or not an image after inflating makes create return nullptr.
    const struct {
        const char* what;
        std::string data;
        bool loads;
    } cases[] = {{"empty", "", true},
                 {"not base64", "!!!!", false},
                 {"not compressed", test::base64Of(bytes), false},
                 {"not an image", test::base64Of(test::deflateBytes({1, 2, 3, 4, 5}, 15 + 16)), false}};
    for (const auto& c : cases) {
        auto entries = gravityList();
        entries["textureFileName"] = "spark.png";
        entries["textureImageData"] = c.data;
        writeList("broken.plist", entries);
        ParticleSystemQuad* s = ParticleSystemQuad::create("broken.plist");
        EXPECT_EQ(s != nullptr, c.loads) << c.what;
        if (s) {
            EXPECT_EQ(s->getTexture(), nullptr);
        }
    }
}

}  // namespace
}  // namespace tessel
