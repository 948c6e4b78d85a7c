#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/value.h"
#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"
#include "tessel/math/vec2.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class ParticleBatchNode;
class Texture2D;

// A node that emits and moves 2D particles: each is born at the emitter with
// randomised start and end values and moves under gravity with radial and
// tangential acceleration, or on a spiral around the emitter, until its
// life runs out. Drawing is a subclass's (ParticleSystemQuad).
//
// Random spreads come from the shared random engine (getRandomEngine), one
// draw per randomised value in a fixed order, so a seeded engine repeats a
// run exactly.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    // Duration of a system that emits until stopped.
    static constexpr float DURATION_INFINITY = -1.0f;
    // End size meaning "as at the start", and end radius meaning the same.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // More particles than this in one system (a file's count) are refused.
    static constexpr int kMaxTotalParticles = 1 << 18;

    struct ParticleData {
        Vec2 pos;
        Vec2 startPos;
        ColorRGBAFloat color;
        ColorRGBAFloat deltaColor;
        float size = 0;
        float deltaSize = 0;
        float rotation = 0;
        float deltaRotation = 0;
        float timeToLive = 0;
        uint32_t atlasIndex = 0;
        // Gravity mode.
        Vec2 dir;
        float radialAccel = 0;
        float tangentialAccel = 0;
        // Radius mode.
        float angle = 0;
        float degreesPerSecond = 0;
        float radius = 0;
        float deltaRadius = 0;
    };

    ~ParticleSystem() override;

    // 150 particles.
    bool init() override;
    // False when the count is negative, too large or cannot be allocated.
    virtual bool initWithTotalParticles(int numberOfParticles);
    // Reads the property list and configures the system from it.
    bool initWithFile(const std::string& plistFile);
    // `dirname` ends in '/' or is empty; texture names are resolved against it.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    bool addParticle();
    void initParticle(ParticleData* particle);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return _particleCount >= _totalParticles; }

    // Drawing hooks: one call per live particle, then one per frame.
    virtual void updateQuadWithParticle(ParticleData* particle, const Vec2& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();

    // With auto-remove the system leaves its parent once emission has
    // stopped (stopSystem, or the duration over) and no particle is left; a
    // system still emitting stays through moments with no particle alive.
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speed) { _speedVar = speed; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }
    // Radius mode.
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float r) { _startRadius = r; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float r) { _startRadiusVar = r; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float r) { _endRadius = r; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float r) { _endRadiusVar = r; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    virtual void setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

    // TextureProtocol
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Plain parameters.
    const std::string& getPlistFile() const { return _plistFile; }
    void setPlistFile(const std::string& plistFile) { _plistFile = plistFile; }
    float getElapsed() const { return _elapsed; }
    void setElapsed(float elapsed) { _elapsed = elapsed; }
    void setActive(bool active) { _isActive = active; }
    float getEmitCounter() const { return _emitCounter; }
    void setEmitCounter(float seconds) { _emitCounter = seconds; }
    int getParticleCount() const { return _particleCount; }
    // Kept within the records held, so the update never reads past them.
    void setParticleCount(int count);
    // After an update: the number of particles written for drawing.
    int getParticleIndex() const { return _particleIdx; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    const ColorRGBAFloat& getStartColor() const { return _startColor; }
    void setStartColor(const ColorRGBAFloat& color) { _startColor = color; }
    const ColorRGBAFloat& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const ColorRGBAFloat& color) { _startColorVar = color; }
    const ColorRGBAFloat& getEndColor() const { return _endColor; }
    void setEndColor(const ColorRGBAFloat& color) { _endColor = color; }
    const ColorRGBAFloat& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const ColorRGBAFloat& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spin) { _startSpinVar = spin; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spin) { _endSpinVar = spin; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    void setYCoordFlipped(int flipped) { _yCoordFlipped = flipped; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    const std::string& getConfigName() const { return _configName; }
    void setConfigName(const std::string& name) { _configName = name; }
    const std::vector<ParticleData>& getParticles() const { return _particles; }

    // Node
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    void setRotation(float rotation) override;
    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

protected:
    ParticleSystem();

    virtual void updateBlendFunc();
    // The spread of one randomised value: [-1, 1).
    static float randomMinus1To1();
    // Whether the update adds particles of its own accord.
    bool isEmitting() const { return _isActive && _emissionRate != 0; }
    // Unschedules and leaves the parent, which may hold the last reference:
    // the caller touches nothing of the system afterwards.
    void removeOnFinish();

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0;

    Vec2 _gravity;
    float _speed = 0, _speedVar = 0;
    float _tangentialAccel = 0, _tangentialAccelVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0;
    bool _rotationIsDir = false;

    float _startRadius = 0, _startRadiusVar = 0;
    float _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;

    std::vector<ParticleData> _particles;
    std::string _configName;
    float _emitCounter = 0;
    int _particleIdx = 0;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0, _startSizeVar = 0;
    float _endSize = 0, _endSizeVar = 0;
    ColorRGBAFloat _startColor, _startColorVar, _endColor, _endColorVar;
    float _startSpin = 0, _startSpinVar = 0;
    float _endSpin = 0, _endSpinVar = 0;
    float _emissionRate = 0;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
};

}  // namespace tessel
