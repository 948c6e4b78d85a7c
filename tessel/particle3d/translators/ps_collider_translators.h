/*
 * Declares one translator per collider kind, plus one for the collision-avoidance affector. Each
 * overrides only translateChildProperty. The box, sphere and plane translators pass names they
 * don't know to PSBaseColliderTranslator. That class is also used on its own for the shared
 * friction, bouncyness, intersection and collision-type settings.
 */
#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

// The properties every box, sphere and plane collider shares.
class PSBaseColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSBoxColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSphereColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSPlaneColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Only its own properties: none of the shared collider ones.
class PSInterParticleColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSCollisionAvoidanceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
