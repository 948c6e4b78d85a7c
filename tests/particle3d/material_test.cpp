/*
 * Tests that material scripts load into the material cache with the expected pass settings and
 * blend modes, that a name keeps the first material given for it, and that block caps, folder
 * walks and translator lookup behave as expected. Most tests write a script into the fixture's
 * folder with dir.write and read the result back through PSMaterialCache::getMaterial. The cache
 * is a singleton, so tests that load a second material named m first destroy it or call TearDown,
 * because a later material of the same name never replaces the first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "script_test_support.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/translators/material_translator.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel {
namespace {

class MaterialTest : public test::ScriptTest {
protected:
    // Loads one material script and returns the material of the name.
    PSMaterial* load(const std::string& text, const std::string& name = "m") {
        PSMaterialCache* cache = PSMaterialCache::getInstance();
        EXPECT_TRUE(cache->loadMaterials(dir.write("one.material", text)));
        return cache->getMaterial(name);
    }
    // A material m with one technique and one pass holding the lines.
    PSMaterial* loadPass(const std::string& lines) {
        // Wraps the lines in material m, one technique and one pass, so each test only writes the
        // pass body.
        return load("material m\n{\n technique\n {\n  pass\n  {\n" + lines + "\n  }\n }\n}\n");
    }
};

TEST_F(MaterialTest, NewMaterialDefaults) {
    PSMaterial* m = loadPass("");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fileName, dir.path("one.material"));
    EXPECT_TRUE(m->lightingEnabled);
    EXPECT_EQ(m->ambientColor, Vec4(1, 1, 1, 1));
    EXPECT_EQ(m->specularColor, Vec4(0, 0, 0, 0));
    EXPECT_EQ(m->blendFunc, (BlendFunc{GL_ONE, GL_ZERO}));
    EXPECT_TRUE(m->depthTest);
    EXPECT_TRUE(m->depthWrite);
    EXPECT_EQ(m->textureFile, "");
    EXPECT_EQ(m->wrapMode, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
}

struct BlendCase {
    const char* values;
    BlendFunc blend;
};

TEST_F(MaterialTest, SceneBlendForms) {
    // Single words name a whole blend mode, and two words give the source and destination factors.
    // A whole-mode word in the second form stands for its source factor, as in "alpha_blend one"
    // giving SRC_ALPHA, ONE. Three words are expected to act as "add" alone. Keywords are
    // case-sensitive, so "ADD" leaves the default ONE, ZERO.
    const BlendCase cases[] = {
        {"add", {GL_ONE, GL_ONE}},
        {"alpha_blend", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"colour_blend", {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR}},
        {"modulate", {GL_DST_COLOR, GL_ZERO}},
        {"replace", {GL_ONE, GL_ZERO}},
        {"src_colour", {GL_SRC_COLOR, GL_ZERO}},
        {"dest_colour", {GL_DST_COLOR, GL_ZERO}},
        {"one one", {GL_ONE, GL_ONE}},
        {"src_colour zero", {GL_SRC_COLOR, GL_ZERO}},
        {"alpha_blend one", {GL_SRC_ALPHA, GL_ONE}},
        {"dest_colour src_colour", {GL_DST_COLOR, GL_SRC_COLOR}},
        {"modulate dest_colour", {GL_DST_COLOR, GL_DST_COLOR}},
        {"add zero zero", {GL_ONE, GL_ONE}},
        {"ADD", {GL_ONE, GL_ZERO}},
    };
    for (const BlendCase& c : cases) {
        PSMaterial* m = loadPass(std::string("scene_blend ") + c.values);
        ASSERT_NE(m, nullptr) << c.values;
        EXPECT_EQ(m->blendFunc, c.blend) << c.values;
        // Every case loads a material named m, and a later m would not replace the one already
        // kept, so each case relies on TearDown to start from an empty cache.
        TearDown();
    }
}

TEST_F(MaterialTest, PassProperties) {
    // Each line probes one parsing rule. Ambient with three numbers and emissive with five are
    // rejected whole. In specular, the non-number x reads as 0, the fifth number is the shininess
    // and the sixth is ignored. An unknown word like maybe leaves depth_write at its default, and
    // an unknown property is skipped.
    PSMaterial* m = loadPass(
        "lighting off\n ambient 0.5 0.5 0.5\n diffuse 0.1 0.2 0.3 0.4\n emissive 1 2 3 4 5\n"
        " specular 1 x 3 4 9 7\n depth_check off\n depth_write maybe\n unknown 1\n"
        " texture_unit\n {\n texture flare.png other.png\n tex_address_mode mirror\n }\n");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->lightingEnabled);
    EXPECT_EQ(m->ambientColor, Vec4(1, 1, 1, 1));  // three numbers are not read
    EXPECT_EQ(m->diffuseColor, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m->emissiveColor, Vec4(0, 0, 0, 0));  // more than four
    EXPECT_EQ(m->specularColor, Vec4(1, 0, 3, 4));
    EXPECT_EQ(m->shininess, 9.0f);
    EXPECT_FALSE(m->depthTest);
    EXPECT_TRUE(m->depthWrite);
    // Only the first of the two texture names is taken.
    EXPECT_EQ(m->textureFile, "flare.png");
    EXPECT_EQ(m->wrapMode, static_cast<GLenum>(GL_MIRRORED_REPEAT));
}

TEST_F(MaterialTest, SpecularWithFourNumbersResetsShininess) {
    PSMaterial* m = loadPass("specular 1 1 1 1 8\n specular 0.5 0.5 0.5 1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->specularColor, Vec4(0.5f, 0.5f, 0.5f, 1));
    // A specular line with four numbers sets shininess back to 0 rather than keeping the 8 from
    // the line before.
    EXPECT_EQ(m->shininess, 0.0f);
}

TEST_F(MaterialTest, AllTechniquesAndPassesWriteOneRecord) {
    // Every pass of every technique writes into the one material record, so the last depth_write
    // is the "off" from the second technique. The "other" block is not a pass, and the top-level
    // pass is not inside a technique, so neither of their depth_check lines applies.
    PSMaterial* m = load(
        "material m {\n technique {\n pass {\n depth_write off\n lighting off\n }\n"
        " pass {\n depth_write on\n }\n }\n"
        " technique {\n pass {\n depth_write off\n }\n other {\n depth_check off\n }\n }\n"
        " pass {\n depth_check off\n }\n}\n");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->depthWrite);
    EXPECT_FALSE(m->lightingEnabled);
    EXPECT_TRUE(m->depthTest);  // only passes inside techniques count
}

TEST_F(MaterialTest, FirstMaterialOfANameWins) {
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    PSMaterial* first = PSMaterial::create();
    first->name = "smoke";
    PSMaterial* second = PSMaterial::create();
    second->name = "smoke";
    // The second add finds smoke already present and keeps the first one. Lookups are
    // case-sensitive, as the failed "Smoke" lookup shows.
    cache->addMaterial(first);
    cache->addMaterial(second);
    EXPECT_EQ(cache->getMaterial("smoke"), first);
    EXPECT_EQ(cache->getMaterial("Smoke"), nullptr);
    // The cache holds a reference only to the material it kept: 2 for first (its own plus the
    // cache's), 1 for second.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(second->getReferenceCount(), 1u);
}

// Names are looked up by hash: 50,000 materials once took seconds to add,
// each one compared with all before it. The bound is the loading budget, in
// processor time so that a busy machine does not fail it.
TEST_F(MaterialTest, ManyMaterialsAddAndResolveWithinTheBudget) {
    constexpr int kMaterials = 50000;
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    std::vector<PSMaterial*> made;
    for (int i = 0; i < kMaterials; ++i) {
        made.push_back(PSMaterial::create());
        made.back()->name = "material" + std::to_string(i);
    }
    const std::clock_t start = std::clock();
    for (PSMaterial* material : made) cache->addMaterial(material);
    for (PSMaterial* material : made) cache->addMaterial(material);  // known already
    int found = 0;
    // A lookup counts only when it returns the very object made for that index.
    for (int i = 0; i < kMaterials; ++i) found += cache->getMaterial("material" + std::to_string(i)) == made[i];
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 1.5);
    EXPECT_EQ(found, kMaterials);
    EXPECT_EQ(made.back()->getReferenceCount(), 2u);
}

// One capped kind of block per case, with the log text expected and the values the last accepted
// block leaves behind.
struct BlockCapCase {
    const char* what;
    std::string text;
    const char* logged;
    float specular;       // from the last pass taken
    std::string texture;  // from the last texture unit taken
};

// Each kind of block stops at its cap, counted over the whole material: the
// blocks past it change nothing, with one log line.
TEST_F(MaterialTest, BlocksPastTheirCapAreSkipped) {
    // Concatenates count blocks, each built from its index k.
    const auto repeat = [](std::size_t count, const auto& block) {
        std::string text;
        for (std::size_t k = 0; k < count; ++k) text += block(k);
        return text;
    };
    const auto pass = [](std::size_t k) { return "  pass {\n   specular " + std::to_string(k) + "\n  }\n"; };
    const std::size_t techniques = PSMaterialTranslator::kMaxTechniques;
    // Each cap counts over the whole material, so the blocks are split across two parents that
    // each stay under the cap. With a cap of 256 passes, half is 129, so 258 passes are written,
    // numbered 0 to 257. The last one taken is number 255.
    const std::size_t half = PSMaterialTranslator::kMaxPasses / 2 + 1;
    const std::size_t halfUnits = PSMaterialTranslator::kMaxTextureUnits / 2 + 1;
    const BlockCapCase cases[] = {
        {"techniques", repeat(techniques + 1, [&](std::size_t k) { return " technique {\n" + pass(k) + " }\n"; }),
         "material m has more than 64 techniques; the rest are skipped", 63.0f, ""},
        {"passes over two techniques",
         repeat(2, [&](std::size_t t) {
             return " technique {\n" + repeat(half, [&](std::size_t k) { return pass(t * half + k); }) + " }\n";
         }),
         "material m has more than 256 passes; the rest are skipped", 255.0f, ""},
        {"texture units over two passes",
         " technique {\n" + repeat(2, [&](std::size_t p) {
             return "  pass {\n" + repeat(halfUnits, [&](std::size_t k) {
                        return "   texture_unit {\n    texture t" + std::to_string(p * halfUnits + k) + "\n   }\n";
                    }) + "   specular 1\n  }\n";
         }) + " }\n",
         "material m has more than 1024 texture units; the rest are skipped", 1.0f, "t1023"},
    };
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    for (const BlockCapCase& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        // Each case writes its own file, named after the case.
        cache->loadMaterials(dir.write(std::string(c.what) + ".material", "material m {\n" + c.text + "}\n"));
        const std::string out = ::testing::internal::GetCapturedStdout();
        PSMaterial* m = cache->getMaterial("m");
        ASSERT_NE(m, nullptr);
        EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        EXPECT_EQ(out.find("skipped"), out.rfind("skipped"));  // one line
        EXPECT_EQ(m->specularColor.x, c.specular);
        EXPECT_EQ(m->textureFile, c.texture);
        // A new cache per case, since every case defines a material named m.
        PSMaterialCache::destroyInstance();
        cache = PSMaterialCache::getInstance();
    }
}

TEST_F(MaterialTest, TopLevelNodesThatAreNoObjectsAreSkipped) {
    // "set $x 1" and the bare word lonely are not objects, and they must not stop the material
    // after them from loading.
    PSMaterial* m = load("set $x 1\nlonely\nmaterial m {\n}\n");
    EXPECT_NE(m, nullptr);
}

TEST_F(MaterialTest, UnreadableFilesLoadNothing) {
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    EXPECT_FALSE(cache->loadMaterials(dir.path("none.material")));
    // A file that is missing and a file holding only a comment both report false.
    EXPECT_FALSE(cache->loadMaterials(dir.write("c.material", "/* only a comment */")));
}

TEST_F(MaterialTest, FolderWalkLoadsMaterialFilesInNameOrder) {
    // The fixture covers several rules. Two files define dup, a subfolder is nested inside, and
    // one suffix is upper case. Other entries have extra text after the suffix, are a folder named
    // like a material file, or are a symbolic link to another folder. One material file is empty.
    dir.write("materials/b.material", "material dup {\n technique {\n pass {\n depth_write off\n }\n }\n}\n");
    dir.write("materials/a.material", "material dup {\n}\nmaterial a {\n}\n");
    dir.write("materials/sub/c.material", "material c {\n}\n");
    dir.write("materials/upper.MATERIAL", "material upper {\n}\n");
    dir.write("materials/d.material.txt", "material d {\n}\n");
    dir.write("materials/e.material/f.txt", "material f {\n}\n");  // a folder with the suffix
    dir.write("elsewhere/g.material", "material g {\n}\n");
    std::filesystem::create_directory_symlink(dir.path("elsewhere"), dir.path("materials/link"));
    dir.write("materials/h.material", "");

    PSMaterialCache* cache = PSMaterialCache::getInstance();
    // The walk reports false here even though a, c and dup load, so materials can be added when
    // the result is false.
    EXPECT_FALSE(cache->loadMaterialsFromSearchPath(dir.path("materials")));
    ASSERT_NE(cache->getMaterial("dup"), nullptr);
    // a.material sorts before b.material, so dup keeps a's file and a's defaults. b's depth_write
    // off never applies.
    EXPECT_EQ(cache->getMaterial("dup")->fileName, dir.path("materials/a.material"));
    EXPECT_TRUE(cache->getMaterial("dup")->depthWrite);
    EXPECT_NE(cache->getMaterial("a"), nullptr);
    EXPECT_NE(cache->getMaterial("c"), nullptr);
    // The suffix match is case-sensitive and must end the name. Folders named like material files
    // are not read as files, and the linked folder is not walked, so g stays unknown.
    EXPECT_EQ(cache->getMaterial("upper"), nullptr);
    EXPECT_EQ(cache->getMaterial("d"), nullptr);
    EXPECT_EQ(cache->getMaterial("f"), nullptr);
    EXPECT_EQ(cache->getMaterial("g"), nullptr);

    // The compiler remembers every file, so a second walk translates none.
    PSMaterialCache::destroyInstance();
    // The new cache is empty, yet the walk adds nothing, because the compiler has already seen
    // every file.
    EXPECT_FALSE(PSMaterialCache::getInstance()->loadMaterialsFromSearchPath(dir.path("materials")));
    EXPECT_EQ(PSMaterialCache::getInstance()->getMaterial("a"), nullptr);
}

TEST_F(MaterialTest, OnlyPathsLongerThanTheSuffixCount) {
    dir.write(".material", "material short {\n}\n");
    dir.write("x.material", "material long {\n}\n");
    const std::string cwd = std::filesystem::current_path().string();
    // The walk finds the files from the working folder, the compiler
    // through the search paths.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    PSMaterialCache* cache = PSMaterialCache::getInstance();
    // The walk is given file paths, not folders. The path ".material" is no longer than the
    // suffix, so it is not taken.
    cache->loadMaterialsFromSearchPath(".material");
    cache->loadMaterialsFromSearchPath("x.material");
    // The working folder is restored before any EXPECT. A failing check then cannot leave the
    // process in the test folder.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(cache->getMaterial("short"), nullptr);
    EXPECT_NE(cache->getMaterial("long"), nullptr);
}

TEST_F(MaterialTest, MissingFolderLoadsNothing) {
    EXPECT_FALSE(PSMaterialCache::getInstance()->loadMaterialsFromSearchPath(dir.path("nowhere")));
}

struct ClassCase {
    const char* what;
    std::string text;
    // An empty path checks the top-level node itself, and {0} checks that node's first child.
    std::vector<int> path;  // child indexes from the first top-level node
    PSTranslateManager::ObjectClass expected;
};

class TranslateManagerTest : public test::ScriptTest {};

TEST_F(TranslateManagerTest, ClassRulesNeedTheirParents) {
    using C = PSTranslateManager::ObjectClass;
    // A technique counts only inside a system or an alias, and a handler only inside an observer.
    // Emitters, renderers, affectors, behaviours and observers are expected inside a technique or
    // an alias. A system or material is recognised at any level, while an alias itself, a property
    // and a wrongly cased class name classify as None.
    const ClassCase cases[] = {
        {"technique at the top", "technique t {\n}", {}, C::None},
        {"technique in a system", "system s {\n technique t {\n }\n}", {0}, C::Technique},
        {"technique in an alias", "alias a {\n technique t {\n }\n}", {0}, C::Technique},
        {"handler in a technique", "technique t {\n handler h {\n }\n}", {0}, C::None},
        {"handler in an observer", "observer o {\n handler h {\n }\n}", {0}, C::Handler},
        {"emitter in an alias", "alias a {\n emitter Box {\n }\n}", {0}, C::Emitter},
        {"renderer in a technique", "technique t {\n renderer Billboard {\n }\n}", {0}, C::Renderer},
        {"affector, behaviour, observer", "technique t {\n affector A {\n }\n}", {0}, C::Affector},
        {"behaviour", "technique t {\n behaviour Slave {\n }\n}", {0}, C::Behaviour},
        {"observer", "technique t {\n observer OnCount {\n }\n}", {0}, C::Observer},
        {"system anywhere", "x {\n system s {\n }\n}", {0}, C::System},
        {"material anywhere", "material m {\n}", {}, C::Material},
        {"alias itself", "alias a {\n}", {}, C::None},
        {"a property", "system s {\n rate 5\n}", {0}, C::None},
        {"class names are exact", "system s {\n Technique t {\n }\n}", {0}, C::None},
    };
    int index = 0;
    for (const ClassCase& c : cases) {
        // Each case compiles under a file name of its own, c0.pu, c1.pu and so on, since the
        // compiler remembers files it has already compiled.
        PSAbstractNodeList* nodes = compileText("c" + std::to_string(index++) + ".pu", c.text);
        ASSERT_NE(nodes, nullptr) << c.what;
        PSAbstractNode* node = (*nodes)[0].get();
        // Walks down the child indexes. Each node on the path is cast to an object node, so the
        // path must only pass through objects.
        for (int i : c.path) node = static_cast<PSObjectAbstractNode*>(node)->children[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(PSTranslateManager::classify(node), c.expected) << c.what;
    }
}

TEST_F(TranslateManagerTest, MaterialsHaveATranslator) {
    PSAbstractNodeList* nodes = compileText("m.pu", "material m {\n}\nsystem s {\n}\nrate 5\n");
    ASSERT_NE(nodes, nullptr);
    PSTranslateManager* manager = PSTranslateManager::getInstance();
    // Node 0 is the material, and node 2 is the property "rate 5". The system at index 1 is not
    // checked.
    EXPECT_NE(manager->getTranslator((*nodes)[0].get()), nullptr);
    EXPECT_EQ(manager->getTranslator((*nodes)[2].get()), nullptr);
    EXPECT_EQ(manager->getTranslator(nullptr), nullptr);
}

}  // namespace
}  // namespace tessel
