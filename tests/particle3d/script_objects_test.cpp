/*
 * Loads particle scripts through PSParticleSystem3D::create and checks what the translators build:
 * systems, techniques, behaviours, emitters of each kind, dynamic attributes, affectors, observers
 * and event handlers. Scripts are written under <dir>/scripts with ';' for line ends and are often
 * started and stepped by run, which updates the system and then each technique child. Other tests
 * check where the translate manager places each class, that two systems built from one cached tree
 * share no parts, and that quotas, counts of emitters and techniques and the per-system particle
 * budget hold against hostile scripts. Log lines are collected through LogLines.
 */
#include <cmath>
#include <string>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/core/log.h"
#include "tessel/particle3d/translators/ps_affector_translator.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

// Particle scripts loaded through PSParticleSystem3D::create from a scratch
// folder laid out as <dir>/scripts/*.pu beside <dir>/materials.
class ScriptObjectsTest : public ScriptTest {
protected:
    // Seeds the random engine, so that counts depending on random emission repeat from run to run.
    void SetUp() override { getRandomEngine().seed(7); }
    // Clears the record of loaded material folders and purges the director, so the next test
    // reloads materials and starts from fresh engine state.
    void TearDown() override {
        resetLoadedMaterialFolders();
        Director::getInstance()->purgeDirector();
        ScriptTest::TearDown();
    }

    // Each call writes a new file, s0.pu, s1.pu and so on, so the compiler's per-path cache never
    // hands back an earlier script's tree.
    PSParticleSystem3D* load(const std::string& text) {
        const std::string path = dir.write("scripts/s" + std::to_string(_scripts++) + ".pu", lines(text));
        return PSParticleSystem3D::create(path);
    }

    // The technique of a one-technique script.
    PSParticleSystem3D* technique(const std::string& body) {
        // Wraps body in a system with one technique. Returns null if loading fails or if the
        // system does not end with exactly one technique child.
        PSParticleSystem3D* system = load("system s { technique t { " + body + " } }");
        if (!system) return nullptr;
        std::vector<PSParticleSystem3D*> found = techniques(system);
        return found.size() == 1 ? found[0] : nullptr;
    }

    // Techniques are the system's children of type PSParticleSystem3D; other child nodes are
    // skipped.
    static std::vector<PSParticleSystem3D*> techniques(PSParticleSystem3D* system) {
        std::vector<PSParticleSystem3D*> found;
        for (Node* child : system->getChildren()) {
            if (auto* t = dynamic_cast<PSParticleSystem3D*>(child)) found.push_back(t);
        }
        return found;
    }

    template <class Kind>
    Kind* onlyEmitter(const std::string& block) {
        PSParticleSystem3D* t = technique(block);
        if (!t || t->getEmitters().size() != 1) return nullptr;
        return dynamic_cast<Kind*>(t->getEmitters()[0]);
    }

    template <class Kind>
    Kind* onlyObserver(const std::string& block) {
        PSParticleSystem3D* t = technique(block);
        if (!t || t->getObservers().size() != 1) return nullptr;
        return dynamic_cast<Kind*>(t->getObservers()[0]);
    }

    template <class Kind>
    Kind* onlyHandler(const std::string& block) {
        // A handler is only translated inside an observer, so each handler under test goes inside
        // an OnClear observer.
        auto* observer = onlyObserver<PSObserver>("observer OnClear { " + block + " }");
        if (!observer || observer->getEventHandlers().size() != 1) return nullptr;
        return dynamic_cast<Kind*>(observer->getEventHandlers()[0]);
    }

    // Frames of a started system, as its scheduled updates would run them.
    static void run(PSParticleSystem3D* system, int frames, float dt = 0.1f) {
        // Each frame updates the system first and then each technique in child order, all with the
        // same dt.
        for (int i = 0; i < frames; ++i) {
            system->update(dt);
            for (PSParticleSystem3D* t : techniques(system)) t->update(dt);
        }
    }

    // Scripts are written here with ';' for the line end that ends a property.
    static std::string lines(std::string text) {
        for (char& c : text) {
            if (c == ';') c = '\n';
        }
        return text;
    }

    // Counter that makes each script file name unique.
    int _scripts = 0;
};

// Asks the manager for a translator by where a node sits. A top-level technique, a handler placed
// directly in a technique, an alias and a property get none. A system, a technique inside a system
// and a handler inside an observer each get one.
TEST_F(ScriptObjectsTest, TheManagerHandsEachClassToItsTranslatorOnlyInItsPlace) {
    PSAbstractNodeList* nodes = compileText(
        "m.pu",
        "technique top { }\n"
        "system s { technique t { observer OnClear { handler DoExpire { } } handler DoExpire { } } "
        "alias a { emitter Point { } } scale 1 1 1 }");
    ASSERT_NE(nodes, nullptr);
    PSTranslateManager* manager = PSTranslateManager::getInstance();
    auto* top = static_cast<PSObjectAbstractNode*>((*nodes)[0].get());
    auto* system = static_cast<PSObjectAbstractNode*>((*nodes)[1].get());
    auto* techniqueNode = static_cast<PSObjectAbstractNode*>(system->children[0].get());
    auto* observerNode = techniqueNode->children[0].get();
    auto* handlerInObserver = static_cast<PSObjectAbstractNode*>(observerNode)->children[0].get();
    auto* handlerInTechnique = techniqueNode->children[1].get();
    auto* alias = static_cast<PSObjectAbstractNode*>(system->children[1].get());

    EXPECT_EQ(manager->getTranslator(top), nullptr);  // a technique needs a system parent
    EXPECT_NE(manager->getTranslator(system), nullptr);
    EXPECT_NE(manager->getTranslator(techniqueNode), nullptr);
    EXPECT_NE(manager->getTranslator(handlerInObserver), nullptr);
    EXPECT_EQ(manager->getTranslator(handlerInTechnique), nullptr);  // a handler needs an observer
    EXPECT_EQ(manager->getTranslator(alias), nullptr);
    EXPECT_NE(manager->getTranslator(alias->children[0].get()), nullptr);  // unreachable in practice
    EXPECT_EQ(manager->getTranslator(system->children[2].get()), nullptr);  // a property
}

// A system block takes its name, scale, velocity scale and keep_local from the script.
TEST_F(ScriptObjectsTest, SystemBlocksNameAndScaleTheSystem) {
    PSParticleSystem3D* fire = load("system fire { scale 2 2 2; scale_velocity 3; keep_local true }");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getName(), "fire");
    EXPECT_EQ(Vec3(fire->getScaleX(), fire->getScaleY(), fire->getScaleZ()), Vec3(2, 2, 2));
    EXPECT_EQ(fire->getParticleSystemScaleVelocity(), 3.0f);
    EXPECT_TRUE(fire->isKeepLocal());

    // Neither an unnamed system nor a scale with only two values stops loading. In both cases
    // scale stays at 1.
    for (const char* script : {"system { scale 2 2 2 }", "system s { scale 2 2 }"}) {
        PSParticleSystem3D* system = load(script);
        ASSERT_NE(system, nullptr) << script;
        EXPECT_EQ(system->getScaleX(), 1.0f) << script;
    }
    EXPECT_EQ(load("system { scale 2 2 2 }")->getName(), "");

    // A named top-level technique is the system itself: only system keywords count.
    PSParticleSystem3D* top = load("technique smoke { scale 3 3 3; visual_particle_quota 7; emitter Point { } }");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getName(), "smoke");
    EXPECT_EQ(top->getScaleZ(), 3.0f);
    // visual_particle_quota is a technique keyword, so it is not applied to this top-level
    // technique. Its emitter block makes no technique child either.
    EXPECT_NE(top->getParticleQuota(), 7u);
    EXPECT_TRUE(techniques(top).empty());
}

// Technique a sets every technique keyword. b takes its blend function from the Glow material
// written beside the scripts folder. The unnamed third technique shows that max_velocity is unset
// by default.
TEST_F(ScriptObjectsTest, TechniqueKeywordsSetTheTechnique) {
    // The material file goes into <dir>/materials, which is the folder create derives for scripts
    // under <dir>/scripts.
    dir.write("materials/m.material", "material Glow { technique { pass { scene_blend add } } }");
    PSParticleSystem3D* system = load(
        "system s { technique a { visual_particle_quota 100; emitted_emitter_quota 7; emitted_technique_quota 8; "
        "material Smoke; default_particle_width 4; default_particle_height 5; default_particle_depth 6; "
        "max_velocity 9; enabled false; position 1 2 3; keep_local true; lod_index 2; use_alias x } "
        "technique b { material Glow } technique { } }");
    ASSERT_NE(system, nullptr);
    std::vector<PSParticleSystem3D*> found = techniques(system);
    ASSERT_EQ(found.size(), 3u);
    PSParticleSystem3D* a = found[0];
    EXPECT_EQ(a->getName(), "a");
    EXPECT_EQ(a->getParticleQuota(), 100u);
    EXPECT_EQ(a->getEmittedEmitterQuota(), 7u);
    EXPECT_EQ(a->getEmittedTechniqueQuota(), 8u);
    EXPECT_EQ(a->getMaterialName(), "Smoke");
    EXPECT_EQ(a->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));  // unknown material
    EXPECT_EQ(Vec3(a->getDefaultWidth(), a->getDefaultHeight(), a->getDefaultDepth()), Vec3(4, 5, 6));
    EXPECT_TRUE(a->isMaxVelocitySet());
    EXPECT_EQ(a->getMaxVelocity(), 9.0f);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_TRUE(a->isKeepLocal());
    EXPECT_EQ(found[1]->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));  // from the materials folder
    EXPECT_FALSE(found[2]->isMaxVelocitySet());
}

TEST_F(ScriptObjectsTest, ScriptedQuotasReadThroughUnsignedRulesStayCapped) {
    struct Case {
        const char* value;
        uint32_t visual;
        uint32_t emitted;
    };
    // Each quota string is read as unsigned. Negative values, values past 64 bits, the largest
    // 32-bit value and the one just past it must all end at or below kMaxVisualParticleQuota and
    // kMaxEmittedQuota. In every case the technique must still emit at its scripted rate.
    for (const Case& c : {Case{"100", 100, 100}, Case{"-1", kMaxVisualParticleQuota, kMaxEmittedQuota},
                          Case{"99999999999999999999", kMaxVisualParticleQuota, kMaxEmittedQuota},
                          Case{"4294967295", kMaxVisualParticleQuota, kMaxEmittedQuota},
                          Case{"4294967296", kMaxVisualParticleQuota, kMaxEmittedQuota}}) {
        const std::string v = c.value;
        PSParticleSystem3D* t = technique("visual_particle_quota " + v + "; emitted_emitter_quota " + v +
                                          "; emitted_technique_quota " + v +
                                          "; emitter Point { emission_rate 50; time_to_live 100 }");
        ASSERT_NE(t, nullptr) << v;
        EXPECT_LE(t->getParticleQuota(), c.visual) << v;
        EXPECT_LE(t->getEmittedEmitterQuota(), c.emitted) << v;
        EXPECT_LE(t->getEmittedTechniqueQuota(), c.emitted) << v;
        if (v == "100") EXPECT_EQ(t->getParticleQuota(), 100u);
        // Emission goes on at the scripted rate: 50 a second for one second.
        auto* system = static_cast<PSParticleSystem3D*>(t->getParent());
        system->startParticleSystem();
        run(system, 10);
        // 50 per second over ten frames of 0.1 s, with a lifetime of 100 s, gives about 50
        // particles alive. The tolerance of 5 absorbs frame timing.
        EXPECT_NEAR(static_cast<int>(t->getAliveParticleCount()), 50, 5) << v;
        system->stopParticleSystem();
        // Drains the autorelease pool between cases, so objects from one case are released before
        // the next case loads.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

// Only Slave is a known behaviour type. Follow and the unnamed block add no template, and an
// unknown property inside Slave does not stop Slave from being added. Every live particle must
// then carry exactly one behaviour.
TEST_F(ScriptObjectsTest, BehaviourBlocksAddTemplatesOnlyOfKnownTypes) {
    PSParticleSystem3D* t = technique(
        "behaviour Slave { anything 1 } behaviour Follow { } behaviour { } visual_particle_quota 5; "
        "emitter Point { emission_rate 100 }");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getBehaviourTemplates().size(), 1u);
    EXPECT_EQ(t->getBehaviourTemplates()[0]->getBehaviourType(), "Slave");
    auto* system = static_cast<PSParticleSystem3D*>(t->getParent());
    system->startParticleSystem();
    run(system, 2);
    ASSERT_GT(t->getAliveParticleCount(), 0u);
    for (Particle3D* active : t->getParticlePool().getActiveDataList()) {
        auto* particle = static_cast<PSParticle3D*>(active);
        ASSERT_EQ(particle->behaviours.size(), 1u);
        // The particle holds its own behaviour object, separate from the technique's template.
        EXPECT_NE(particle->behaviours[0], t->getBehaviourTemplates()[0]);
    }
}

TEST_F(ScriptObjectsTest, EmitterBlocksMakeTheirKindWithTheCommonProperties) {
    // A Box emitter with every common property plus junk. The unknown property bogus and the block
    // camera_dependency do not stop translation. box_em_height 4 sets the height to 4 and the
    // half-size y to 2.
    auto* box = onlyEmitter<PSBoxEmitter>(
        "emitter Box flare { box_em_height 4; emission_rate 25; bogus 1; colour 1 0 0 1; "
        "start_texture_coords 2; end_texture_coords_range 5; direction 0 0 1; "
        "emits emitter_particle sparks; enabled false; keep_local true; auto_direction true; force_emission true; "
        "camera_dependency x { } }");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "flare");
    EXPECT_EQ(box->getEmitterType(), "Box");
    EXPECT_EQ(box->getHeight(), 4.0f);
    EXPECT_EQ(box->getHalfSize().y, 2.0f);
    ASSERT_NE(box->getEmissionRateAttribute(), nullptr);
    // A plain number for emission_rate becomes a fixed dynamic attribute holding that number.
    EXPECT_EQ(box->getEmissionRateAttribute()->getType(), PSDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(box->getEmissionRateAttribute()->getValue(), 25.0f);
    EXPECT_EQ(box->getParticleColor(), Vec4(1, 0, 0, 1));
    EXPECT_TRUE(box->isParticleTextureCoordsRangeSet());
    EXPECT_EQ(box->getParticleTextureCoordsRangeStart(), 2);
    EXPECT_EQ(box->getParticleTextureCoordsRangeEnd(), 5);
    EXPECT_EQ(box->getEmitsType(), 2);
    EXPECT_EQ(box->getEmitsName(), "sparks");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->isKeepLocal());
    EXPECT_TRUE(box->isAutoDirection());
    EXPECT_TRUE(box->isForceEmission());

    // Shows what a Point emitter does not apply: a colour with three values, a texture_coords
    // value of 65538 and the Box keyword box_height. emits with only a particle type sets the type
    // but leaves the name empty.
    auto* unchanged = onlyEmitter<PSPointEmitter>(
        "emitter Point { colour 1 0 0; emits technique_particle; texture_coords 65538; box_height 3 }");
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->getParticleColor(), Vec4(1, 1, 1, 1));  // three values are not applied
    EXPECT_EQ(unchanged->getEmitsType(), 1);
    EXPECT_EQ(unchanged->getEmitsName(), "");
    EXPECT_EQ(unchanged->getName(), "");

    // An emitter nested inside another emitter, and an unknown type, Point2, produce no emitters.
    PSParticleSystem3D* none = technique("emitter Vertex { emitter Point { } } emitter Point2 { }");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getEmitters().empty());
}

TEST_F(ScriptObjectsTest, EmitterKindPropertiesReachOnlyTheirKind) {
    // Kind keywords reach only their own kind. An unknown distribution word after vertex keeps the
    // value that vertex set.
    auto* mesh = onlyEmitter<PSMeshSurfaceEmitter>("emitter MeshSurface { mesh_surface_distribution vertex; "
                                                   "mesh_surface_distribution nowhere; mesh_surface_scale 1 2 3 }");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getDistribution(), 3);
    EXPECT_EQ(mesh->getScale(), Vec3(1, 2, 3));

    auto* position = onlyEmitter<PSPositionEmitter>(
        "emitter Position { add_position 1 0 0; add_position 2 0 0; add_position 3 0 0; add_position 4 0 }");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->getPositions(), (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));

    // circle_em_angle sets the circle's own angle, while angle sets the common dynamic angle
    // attribute. The two are stored apart.
    auto* circle = onlyEmitter<PSCircleEmitter>("emitter Circle { radius 3; circle_em_angle 0.5; angle 30 }");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->getCircleAngle(), 0.5f);
    EXPECT_EQ(circle->getAngleAttribute()->getValue(), 30.0f);

    auto* slave = onlyEmitter<PSSlaveEmitter>("emitter Slave { master_technique_name m; master_emitter_name e }");
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->getMasterTechniqueName(), "m");
    EXPECT_EQ(slave->getMasterEmitterName(), "e");

    auto* sphere = onlyEmitter<PSSphereSurfaceEmitter>(
        "emitter SphereSurface { sphere_surface_em_radius 7; emits emitter_particle a b }");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getRadius(), 7.0f);
    EXPECT_EQ(sphere->getEmitsType(), 0);  // "emits" takes at most two values
    EXPECT_EQ(sphere->getEmitsName(), "");
}

TEST_F(ScriptObjectsTest, DynamicAttributeBlocksBuildTheirKind) {
    // Each dyn_ block replaces the named attribute with a dynamic attribute of its own kind.
    // Properties that the kind does not use, such as oscillate_amplitude inside dyn_random or min
    // inside dyn_oscillate, are passed over.
    auto* emitter = onlyEmitter<PSPointEmitter>(
        "emitter Point { emission_rate dyn_random { min 10; max 20; oscillate_amplitude 9 } "
        "time_to_live dyn_curved_linear { control_point 2 1; control_point 0 0; control_point 1 4; "
        "control_point 5; control_point 6 6 6 } "
        "mass dyn_curved_spline { control_point 2 1; control_point 0 0; control_point 1 4 } "
        "velocity dyn_oscillate { oscillate_type square; oscillate_amplitude 3; min 4 } "
        "duration dyn_other { min 3 } angle dyn_oscillate { oscillate_type zigzag } }");
    ASSERT_NE(emitter, nullptr);
    auto* random = dynamic_cast<PSDynamicAttributeRandom*>(emitter->getEmissionRateAttribute());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->getMin(), 10.0f);
    EXPECT_EQ(random->getMax(), 20.0f);

    auto* linear = dynamic_cast<PSDynamicAttributeCurved*>(emitter->getTimeToLiveAttribute());
    ASSERT_NE(linear, nullptr);
    // Control points are kept sorted by x, so (2,1), (0,0), (1,4) become (0,0), (1,4), (2,1). The
    // point with one value and the point with three are skipped. The range is the x span, 2.
    // Halfway from (0,0) to (1,4), x 0.5 gives 2.
    EXPECT_EQ(linear->getControlPoints(), (std::vector<Vec2>{{0, 0}, {1, 4}, {2, 1}}));
    EXPECT_EQ(linear->getRange(), 2.0f);
    EXPECT_FLOAT_EQ(linear->getValue(0.5f), 2.0f);

    auto* spline = dynamic_cast<PSDynamicAttributeCurved*>(emitter->getMassAttribute());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->getInterpolationType(), PSDynamicAttributeCurved::IT_SPLINE);
    // At the control point x=1 the spline returns that point's y, 4.
    EXPECT_FLOAT_EQ(spline->getValue(1.0f), 4.0f);

    auto* square = dynamic_cast<PSDynamicAttributeOscillate*>(emitter->getVelocityAttribute());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->getOscillationType(), PSDynamicAttributeOscillate::OSCT_SQUARE);
    EXPECT_EQ(square->getAmplitude(), 3.0f);

    // dyn_other is not a known kind, so duration stays a fixed attribute holding 0.
    PSDynamicAttribute* fixed = emitter->getDurationAttribute();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->getType(), PSDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(fixed->getValue(), 0.0f);

    // An unrecognised oscillate_type such as zigzag leaves the type at sine.
    auto* sine = dynamic_cast<PSDynamicAttributeOscillate*>(emitter->getAngleAttribute());
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(sine->getOscillationType(), PSDynamicAttributeOscillate::OSCT_SINE);
}

// A stand-in kind, so that the translator of every affector can be checked
// before the kinds exist.
class ScriptedTestAffector : public PSAffector {
public:
    // Makes an autoreleased instance for createAffector to return.
    static ScriptedTestAffector* create() {
        auto* affector = new ScriptedTestAffector();
        affector->autorelease();
        return affector;
    }
    // Set by the kind translator from the gravity property.
    float strength = 0.0f;
};

class TestAffectorKindTranslator : public PSScriptTranslator {
public:
    // Receives the properties the common affector table did not handle, and records each name in
    // seen. It accepts only gravity with a value that passValidateProperty allows as a float, and
    // stores that value in strength. Anything else returns false.
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override {
        auto* property = static_cast<PSPropertyAbstractNode*>(node);
        // The parent affector node's context holds the affector that createAffector made, so the
        // cast goes through Ref.
        auto* affector = static_cast<ScriptedTestAffector*>(static_cast<Ref*>(node->parent->context));
        seen.push_back(property->name);
        float value = 0.0f;
        if (property->name != "gravity" || !passValidateProperty(compiler, node, "", PropertyType::Float) ||
            !getFloat(property->values.front().get(), value))
            return false;
        affector->strength = value;
        return true;
    }
    std::vector<std::string> seen;
};

class TestAffectorTranslator : public PSAffectorTranslator {
public:
    TestAffectorKindTranslator kind;

protected:
    // Gravity and Dummy01 both have a kind translator, but only Gravity creates an affector, so a
    // Dummy01 block builds nothing.
    PSScriptTranslator* kindTranslator(const std::string& type) override {
        return type == "Gravity" || type == "Dummy01" ? &kind : nullptr;
    }
    PSAffector* createAffector(const std::string& type) override {
        return type == "Gravity" ? ScriptedTestAffector::create() : nullptr;
    }
};

TEST_F(ScriptObjectsTest, AffectorBlocksTakeTheCommonPropertiesBeforeTheirKind) {
    PSAbstractNodeList* nodes = compileText(
        "a.pu", lines(
        "technique t {\n"
        " affector Gravity G1 { gravity 9; enabled false; position 1 2 3; mass_affector 2; "
        "affect_specialisation special_ttl_decrease; exclude_emitter a b a; unknown 1 }\n"
        " affector Gravity { position 1 2 3 4; affect_specialisation special_ttl; enabled a b }\n"
        " affector Dummy01 { gravity 1 } affector gravity { } affector Foo { } }"));
    ASSERT_NE(nodes, nullptr);
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    PSAbstractNode* techniqueNode = (*nodes)[0].get();
    // No technique translator runs here, so context is set by hand to give the affectors a
    // technique to join.
    techniqueNode->context = static_cast<Ref*>(technique);
    TestAffectorTranslator translator;
    // Each child node goes through translate on its own, the path the technique translator would
    // take for affector blocks.
    for (const auto& child : static_cast<PSObjectAbstractNode*>(techniqueNode)->children)
        translator.translate(PSScriptCompiler::getInstance(), child.get());

    ASSERT_EQ(technique->getAffectors().size(), 2u);
    auto* g1 = static_cast<ScriptedTestAffector*>(technique->getAffectors()[0]);
    EXPECT_EQ(g1->getName(), "G1");
    EXPECT_EQ(g1->getAffectorType(), "Gravity");
    EXPECT_EQ(g1->getTechnique(), technique);
    EXPECT_EQ(g1->strength, 9.0f);
    EXPECT_FALSE(g1->isEnabled());
    EXPECT_EQ(g1->getPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(g1->getMass(), 2.0f);
    EXPECT_EQ(g1->getAffectSpecialisation(), 2u);
    EXPECT_EQ(g1->getEmittersToExclude(), (std::vector<std::string>{"a", "b"}));

    auto* plain = static_cast<ScriptedTestAffector*>(technique->getAffectors()[1]);
    EXPECT_EQ(plain->getName(), "");
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->getPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(plain->getAffectSpecialisation(), 0u);
    // The kind sees only what the common table does not know; Dummy01 makes nothing.
    EXPECT_EQ(translator.kind.seen, (std::vector<std::string>{"gravity", "unknown"}));
}

TEST_F(ScriptObjectsTest, ObserverBlocksSetTheirConditions) {
    // An OnCount observer with a name and the common observer properties.
    auto* count = onlyObserver<PSOnCountObserver>(
        "observer OnCount FirstFew { count_threshold greater_than 10; observe_particle_type emitter_particle; "
        "observe_interval 0.5; observe_until_event true; enabled false }");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getName(), "FirstFew");
    EXPECT_EQ(count->getObserverType(), "OnCount");
    EXPECT_EQ(count->getCompare(), 2);
    EXPECT_EQ(count->getThreshold(), 10u);
    EXPECT_EQ(count->getParticleTypeToObserve(), 2u);
    EXPECT_EQ(count->getObserveInterval(), 0.5f);
    EXPECT_TRUE(count->isObserveUntilEvent());
    EXPECT_FALSE(count->isEnabled());

    struct Case {
        const char* line;
        int32_t compare;
        uint32_t threshold;
    };
    // count_threshold takes a compare word and a number. Without the number the compare is set and
    // the threshold stays 0. With an extra value nothing is applied.
    for (const Case& c : {Case{"count_threshold equals", 1, 0}, Case{"count_threshold between 10", 0, 10},
                          Case{"count_threshold less_than 3 4", 0, 0}}) {
        auto* observer = onlyObserver<PSOnCountObserver>(std::string("observer OnCount { ") + c.line + " }");
        ASSERT_NE(observer, nullptr) << c.line;
        EXPECT_EQ(observer->getCompare(), c.compare) << c.line;
        EXPECT_EQ(observer->getThreshold(), c.threshold) << c.line;
    }

    // position_y sets only the y threshold and its compare, leaving x and z unset.
    auto* position = onlyObserver<PSOnPositionObserver>("observer OnPosition { position_y less_than -2 }");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->getComparePosition(1), 0);
    EXPECT_EQ(position->getPositionThreshold().y, -2.0f);
    EXPECT_TRUE(position->isPositionThresholdSet(1));
    EXPECT_FALSE(position->isPositionThresholdSet(0));
    EXPECT_FALSE(position->isPositionThresholdSet(2));

    // observe_interval with two values is not applied. random_threshold belongs to no observer
    // kind here and does not stop loading.
    auto* unchanged = onlyObserver<PSOnQuotaObserver>(
        "observer OnQuota { observe_particle_type particle; observe_interval 1 2; random_threshold 0.2 }");
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->getParticleTypeToObserve(), 0u);
    EXPECT_NE(unchanged->getObserveInterval(), 1.0f);

    // Observer type names are case-sensitive: Oncount makes nothing, and neither does an observer
    // with no type.
    PSParticleSystem3D* none = technique("observer Oncount { handler DoExpire { } } observer { }");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getObservers().empty());
}

TEST_F(ScriptObjectsTest, HandlerBlocksSetTheirKindAndRunInScriptOrder) {
    // scale_type st_velocity and scale_type size select different scale types, and scale_fraction
    // sets the fraction.
    auto* scale = onlyHandler<PSDoScaleEventHandler>("handler DoScale { scale_type st_velocity; scale_fraction 0.5 }");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getEventHandlerType(), "DoScale");
    EXPECT_EQ(scale->getScaleType(), 1);
    EXPECT_EQ(scale->getScaleFraction(), 0.5f);
    EXPECT_EQ(onlyHandler<PSDoScaleEventHandler>("handler DoScale { scale_type size }")->getScaleType(), 0);

    struct Case {
        const char* line;
        int32_t type;
        const char* name;
        bool enable;
    };
    // enable_component takes a component type word, a name and an optional boolean that defaults
    // to true. With four values nothing is applied, which leaves the name empty and enable true.
    for (const Case& c : {Case{"observer_component Watcher false", 5, "Watcher", false},
                          Case{"affector_component Fog", 4, "Fog", true},
                          Case{"particle_component X true", 3, "X", true},
                          Case{"technique_component T false extra", 3, "", true}}) {
        auto* enable = onlyHandler<PSDoEnableComponentEventHandler>(
            std::string("handler DoEnableComponent { enable_component ") + c.line + " }");
        ASSERT_NE(enable, nullptr) << c.line;
        EXPECT_EQ(enable->getComponentType(), c.type) << c.line;
        EXPECT_EQ(enable->getComponentName(), c.name) << c.line;
        EXPECT_EQ(enable->isEnableComponent(), c.enable) << c.line;
    }

    auto* placement = onlyHandler<PSDoPlacementParticleEventHandler>(
        "handler DoPlacementParticle { force_emitter Sparks; number_of_particles 4; inherit_colour true }");
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->getForceEmitterName(), "Sparks");
    EXPECT_EQ(placement->getNumberOfParticles(), 4u);

    // Handlers keep script order. DoNothing is not a known type and is dropped, and an unknown
    // property inside DoFreeze does not drop DoFreeze.
    auto* observer = onlyObserver<PSObserver>(
        "observer OnClear { handler DoFreeze first { scale_fraction 2 } handler DoExpire second { } "
        "handler DoNothing { } }");
    ASSERT_NE(observer, nullptr);
    ASSERT_EQ(observer->getEventHandlers().size(), 2u);
    EXPECT_EQ(observer->getEventHandlers()[0]->getName(), "first");
    EXPECT_EQ(observer->getEventHandlers()[1]->getName(), "second");
}

TEST_F(ScriptObjectsTest, ScriptsLoadFromTheCachedTreeIntoSystemsOfTheirOwn) {
    const std::string path = dir.write("scripts/twice.pu", lines(
                                       "system s { technique t { visual_particle_quota 20; "
                                       "emitter Point p { emission_rate 10 } observer OnClear { handler DoExpire { } } } }"));
    // The second create from the same path reuses the compiler's cached tree, yet each system gets
    // its own technique, emitter and handler objects.
    PSParticleSystem3D* first = PSParticleSystem3D::create(path);
    PSParticleSystem3D* second = PSParticleSystem3D::create(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<PSParticleSystem3D*> a = techniques(first);
    std::vector<PSParticleSystem3D*> b = techniques(second);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0], b[0]);
    ASSERT_EQ(a[0]->getEmitters().size(), 1u);
    ASSERT_EQ(b[0]->getEmitters().size(), 1u);
    EXPECT_NE(a[0]->getEmitters()[0], b[0]->getEmitters()[0]);
    EXPECT_EQ(a[0]->getObservers()[0]->getEventHandlers().size(), 1u);
    EXPECT_EQ(b[0]->getObservers()[0]->getEventHandlers().size(), 1u);

    // The first system may go before the second is started; no part is shared.
    first->retain();
    first->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    second = PSParticleSystem3D::create(path);
    ASSERT_NE(second, nullptr);
    second->startParticleSystem();
    run(second, 10);
    EXPECT_GT(techniques(second)[0]->getAliveParticleCount(), 0u);

    // A missing script file gives null, unlike a readable file with no system in it.
    EXPECT_EQ(PSParticleSystem3D::create(dir.path("scripts/missing.pu")), nullptr);
    // A file that holds no system gives a system without techniques.
    PSParticleSystem3D* prose = PSParticleSystem3D::create(dir.write("scripts/prose.pu", "not a script at all\n"));
    ASSERT_NE(prose, nullptr);
    EXPECT_TRUE(techniques(prose).empty());
}

// Values the runtime bounds, written in scripts: every one loads and runs
// within its caps.
TEST_F(ScriptObjectsTest, HostileScriptsLoadAndRunBounded) {
    // deepOpen nests 300 systems and techniques and never closes them. deepClosed nests 300
    // dyn_random blocks, each under emission_rate, and closes all 302 braces.
    std::string deepOpen = "system deep { technique t {";
    std::string deepClosed = "system deep { technique t {";
    for (int i = 0; i < 300; ++i) {
        deepOpen += " system inner" + std::to_string(i) + " { technique x {";
        deepClosed += " emission_rate dyn_random {";
    }
    for (int i = 0; i < 302; ++i) deepClosed += " }";
    const std::vector<std::string> scripts = {
        // Rates that are huge, infinite, not a number or negative.
        "system r { technique t { visual_particle_quota 50; emitter Point { emission_rate 1e30 } "
        "emitter Point { emission_rate inf } emitter Point { emission_rate nan } emitter Point { emission_rate -5 } } }",
        // Techniques and emitters that emit themselves and each other.
        "system e { technique a { emitted_technique_quota -1; emitter Point { emission_rate 1000; emits "
        "technique_particle b } } technique b { emitted_technique_quota -1; emitter Point { emission_rate 1000; "
        "emits technique_particle a } } }",
        "system e { technique a { emitted_emitter_quota -1; emitter Point self { emission_rate 1000; emits "
        "emitter_particle self } emitter Box other { emission_rate 1e9; emits emitter_particle self } } }",
        // Nested systems re-enter the system translator.
        "system outer { technique t { system outer { technique u { emitter Point { } } } } }",
        deepOpen,
        deepClosed,
    };
    // A script that fails to load is skipped. Every script that loads must keep each pool within
    // its technique's quota, and the whole system within kMaxParticlesPerSystem, after 30 frames.
    for (const std::string& script : scripts) {
        PSParticleSystem3D* system = load(script);
        if (!system) continue;
        system->startParticleSystem();
        run(system, 30, 0.1f);
        uint32_t alive = 0;
        for (PSParticleSystem3D* t : techniques(system)) {
            EXPECT_LE(t->getParticlePool().getActiveDataList().size(), t->getParticleQuota());
            alive += t->getAliveParticleCount();
        }
        EXPECT_LE(alive, kMaxParticlesPerSystem) << script.substr(0, 60);
        system->stopParticleSystem();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Runs the rates script on its own: quota 50 must hold even with huge, infinite, not-a-number
    // and negative rates.
    PSParticleSystem3D* rates = load(scripts[0]);
    ASSERT_NE(rates, nullptr);
    rates->startParticleSystem();
    run(rates, 30);
    EXPECT_LE(techniques(rates)[0]->getAliveParticleCount(), 50u);
}

// Collects log lines while alive.
struct LogLines {
    // Makes the director before installing the forwarder, and clears lines left by any earlier
    // LogLines, since all of them share one list.
    LogLines() {
        Director::getInstance();  // its console takes the log over when it is made
        all().clear();
        setLogForwarder([](const char* line) { all().push_back(line); });
    }
    ~LogLines() { setLogForwarder(nullptr); }
    // A function-local static, so the forwarding lambda reaches the list without capturing
    // anything.
    static std::vector<std::string>& all() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Counts the lines that contain text; several matches in one line count once.
    std::size_t containing(const std::string& text) const {
        std::size_t found = 0;
        for (const std::string& line : all()) found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
};

// Two slaves whose master is their own technique: each answers the point
// emitter's particle once, and neither answers the other's.
TEST_F(ScriptObjectsTest, SlavesAnswerNoSlaveParticles) {
    PSParticleSystem3D* system = load(
        "system s { technique t { visual_particle_quota 500; "
        "emitter Point { emission_rate 1; force_emission true; time_to_live 5 } "
        "emitter Slave { master_technique_name t } emitter Slave { master_technique_name t } } }");
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    run(system, 3);
    // Three frames with one forced particle each leave 3 particles alive.
    EXPECT_EQ(techniques(system)[0]->getAliveParticleCount(), 3u);
}

// An emitted technique's particles age and expire whether the technique is
// written before or after the emitter that emits it.
TEST_F(ScriptObjectsTest, EmittedTechniquesAgeWhateverTheScriptOrder) {
    // Technique b emits 10 a second with a lifetime of 0.5 s. Technique a emits up to two copies
    // of b at one forced particle per frame.
    const std::string emitted = "technique b { emitter Point { emission_rate 10; time_to_live 0.5 } } ";
    const std::string emitting =
        "technique a { emitted_technique_quota 2; emitter Point { emission_rate 1; force_emission true; "
        "time_to_live 1; emits technique_particle b } } ";
    // Runs both script orders: the emitted technique written before its emitter, and after it.
    for (bool emittedFirst : {true, false}) {
        PSParticleSystem3D* system =
            load("system s { " + (emittedFirst ? emitted + emitting : emitting + emitted) + "}");
        ASSERT_NE(system, nullptr);
        system->startParticleSystem();
        run(system, 5);
        uint32_t alive = 0;
        for (PSParticleSystem3D* t : techniques(system)) alive += t->getAliveParticleCount();
        // Counts over all techniques, because both the copy of b and what it emits add to the
        // total.
        EXPECT_GT(alive, 1u) << "emitted first: " << emittedFirst;  // the copy and what it emits
        run(system, 56);
        for (PSParticleSystem3D* t : techniques(system)) {
            EXPECT_EQ(t->getAliveParticleCount(), 0u) << t->getName() << ", emitted first: " << emittedFirst;
        }
    }
}

// What a user polls to know the effect is over: a system's count is that of
// its techniques (a technique's own count is the ordinary case beside it).
TEST_F(ScriptObjectsTest, ASystemCountsTheParticlesOfItsTechniques) {
    // Each row names a script and whether it should emit. The last row has no emitters and must
    // stay at zero.
    const struct {
        const char* name;
        std::string script;
        bool emits;
    } rows[] = {
        {"one technique", "system s { technique t { emitter Point { emission_rate 30; time_to_live 1 } } }", true},
        {"two techniques",
         "system s { technique t { emitter Point { emission_rate 30; time_to_live 1 } } "
         "technique u { emitter Point { emission_rate 10; time_to_live 0.5 } } }",
         true},
        {"a technique emitting another",
         "system s { technique a { emitted_technique_quota 2; emitter Point { emission_rate 1; "
         "force_emission true; time_to_live 1; emits technique_particle b } } "
         "technique b { emitter Point { emission_rate 10; time_to_live 0.5 } } }",
         true},
        {"a technique without emitters", "system s { technique t { } }", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PSParticleSystem3D* system = load(row.script);
        ASSERT_NE(system, nullptr);
        auto sumOfTechniques = [&] {
            uint32_t sum = 0;
            for (PSParticleSystem3D* t : techniques(system)) sum += t->getAliveParticleCount();
            return sum;
        };
        EXPECT_EQ(system->getAliveParticleCount(), 0u);  // not started
        system->startParticleSystem();
        run(system, 5);
        EXPECT_EQ(system->getAliveParticleCount(), sumOfTechniques());
        if (row.emits) {
            EXPECT_GT(system->getAliveParticleCount(), 0u);
        } else {
            EXPECT_EQ(system->getAliveParticleCount(), 0u);
        }
        if (std::string(row.name) == "one technique") {
            EXPECT_EQ(techniques(system)[0]->getAliveParticleCount(), 15u);  // 30 a second for 0.5 s
            EXPECT_EQ(techniques(system)[0]->getParticlePool().activeCount(), 15u);
        }
        // One frame after stop, the system's count must still equal the sum over its techniques.
        // Twenty more frames, 2 s, past the 1 s lifetime, must empty every technique.
        system->stopParticleSystem();
        run(system, 1);
        EXPECT_EQ(system->getAliveParticleCount(), sumOfTechniques());
        run(system, 20);
        EXPECT_EQ(sumOfTechniques(), 0u);
        EXPECT_EQ(system->getAliveParticleCount(), 0u);
    }
}

// Eleven techniques of the largest quota: each emits, and each pool holds
// about what was emitted, not its quota.
TEST_F(ScriptObjectsTest, PoolsGrowAsParticlesAreEmitted) {
    // Eleven techniques, each with quota 100000, emitting 100 a second. Three frames of 0.1 s give
    // 30 particles each, and a pool of at most 64 shows that storage grows with demand instead of
    // reserving the whole quota.
    std::string script = "system s {";
    for (int i = 0; i < 11; ++i) {
        script += " technique t" + std::to_string(i) +
                  " { visual_particle_quota 100000; emitter Point { emission_rate 100 } }";
    }
    PSParticleSystem3D* system = load(script + " }");
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    run(system, 3);
    for (PSParticleSystem3D* t : techniques(system)) {
        EXPECT_EQ(t->getAliveParticleCount(), 30u) << t->getName();
        EXPECT_LE(t->getParticlePool().totalCount(), 64u) << t->getName();
    }
}

// Asks for ten more than kMaxEmittersPerTechnique emitters, then ten more than
// kMaxTechniquesPerSystem techniques. Each is cut to its cap with one log line, and the capped
// system must still start and run.
TEST_F(ScriptObjectsTest, EmittersAndTechniquesAreCapped) {
    LogLines log;
    std::string emitters = "system s { technique t {";
    for (uint32_t i = 0; i < kMaxEmittersPerTechnique + 10; ++i) emitters += " emitter Point { emission_rate 1 }";
    PSParticleSystem3D* system = load(emitters + " } }");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(techniques(system).at(0)->getEmitters().size(), kMaxEmittersPerTechnique);
    EXPECT_EQ(log.containing("emitters; later ones are ignored"), 1u);

    std::string many = "system s {";
    for (uint32_t i = 0; i < kMaxTechniquesPerSystem + 10; ++i) many += " technique t { emitter Point { } }";
    system = load(many + " }");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(techniques(system).size(), kMaxTechniquesPerSystem);
    EXPECT_EQ(log.containing("techniques; later ones are ignored"), 1u);
    system->startParticleSystem();
    run(system, 2);
}

// Bursts of the largest quota in several techniques, and many emitters
// emitting copies of a technique of many emitters: what is allocated stays
// within the system's budget, with one log line.
TEST_F(ScriptObjectsTest, BurstsAndCopiesStayWithinTheSystemBudget) {
    // Returns text repeated times times, or empty text when times is zero.
    auto repeat = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i) all += text;
        return all;
    };
    LogLines log;
    // Three techniques, each bursting 1e9 particles with the largest quota. Together they stop at
    // exactly kMaxParticlesPerSystem, and "no more are allocated" is logged once.
    PSParticleSystem3D* bursts = load("system s {" +
                                      repeat(" technique t { visual_particle_quota 100000; emitter Point { "
                                             "emission_rate 1e9; force_emission true } }",
                                             3) +
                                      " }");
    ASSERT_NE(bursts, nullptr);
    bursts->startParticleSystem();
    run(bursts, 2);
    uint32_t alive = 0;
    for (PSParticleSystem3D* t : techniques(bursts)) alive += t->getAliveParticleCount();
    EXPECT_EQ(alive, kMaxParticlesPerSystem);
    EXPECT_EQ(log.containing("no more are allocated"), 1u);

    // Twenty emitters in a each emit copies of b, and every copy carries b's 60 emitters. The
    // count of copies times 60 must stay within kMaxParticlesPerSystem divided by
    // kParticlesPerCopiedPart, and the budget line is logged a second time, two in all.
    PSParticleSystem3D* copies = load(
        "system s { technique a { emitted_technique_quota 1000;" +
        repeat(" emitter Point { emission_rate 1e9; force_emission true; emits technique_particle b }", 20) +
        " } technique b {" + repeat(" emitter Point { emission_rate 0 }", 60) + " } }");
    ASSERT_NE(copies, nullptr);
    copies->startParticleSystem();
    run(copies, 2);
    // a's emitted-technique pool is keyed by technique name. Entry "b" holds the copies made so
    // far.
    const std::size_t made = techniques(copies).at(0)->getEmittedTechniquePool().at("b").totalCount();
    EXPECT_GT(made, 0u);
    EXPECT_LE(made * 60, kMaxParticlesPerSystem / kParticlesPerCopiedPart);
    EXPECT_EQ(log.containing("no more are allocated"), 2u);
}

}  // namespace
}  // namespace tessel::test
