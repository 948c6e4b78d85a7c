// Configuring a particle system from a property-list dictionary: the emitter
// parameters, and a texture named in the list or embedded in it (base64 of
// gzip- or zlib-compressed image bytes).
#include <cmath>
#include <cstdlib>

#include "tessel/content/particle_system.h"
#include "tessel/core/base64.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/zip_utils.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

// A missing key yields one shared default-constructed Value, so every reader falls back to that
// Value's own conversion instead of failing.
const Value& entry(const ValueMap& dictionary, const char* key) {
    static const Value kNull;
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? kNull : found->second;
}

float readFloat(const ValueMap& d, const char* key) { return entry(d, key).asFloat(); }
int readInt(const ValueMap& d, const char* key) { return entry(d, key).asInt(); }

// A GL enum stored as a float: truncated, and negative or huge values kept
// within the unsigned range rather than left undefined.
uint32_t readEnumFromFloat(const ValueMap& d, const char* key) {
    const double value = entry(d, key).asDouble();
    // NaN, zero and negative values all give 0, since !(value > 0) is true for NaN.
    if (!(value > 0)) return 0;
    // Values at or above the largest uint32 saturate to it, and the rest are truncated, e.g. 770.9
    // gives 770.
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

ColorRGBAFloat readColor(const ValueMap& d, const char* prefix) {
    const std::string p = prefix;
    // Reads four keys built from the prefix, e.g. startColor gives startColorRed, startColorGreen,
    // startColorBlue and startColorAlpha.
    return ColorRGBAFloat(readFloat(d, (p + "Red").c_str()), readFloat(d, (p + "Green").c_str()),
                          readFloat(d, (p + "Blue").c_str()), readFloat(d, (p + "Alpha").c_str()));
}

// Malloc'd buffers of the byte helpers, freed on every path.
struct MallocBuffer {
    unsigned char* bytes = nullptr;
    ~MallocBuffer() { std::free(bytes); }
};

}  // namespace

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    // The resolved path is kept and is named in the error logs below.
    _plistFile = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // Still an (empty) system, as for any list that reads as nothing, but said.
    if (_plistFile.empty() || !FileUtils::getInstance()->isFileExist(_plistFile)) {
        log("ParticleSystem: cannot find %s", plistFile.c_str());
    }
    // The file is read even when the lookup failed; what initWithDictionary makes of the result
    // decides success.
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(_plistFile);
    const auto slash = plistFile.find_last_of('/');
    // dirname keeps the trailing slash and comes from the name as given, not the resolved path,
    // e.g. fx/fire.plist gives fx/ and a bare name gives an empty string.
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& dirname) {
    const int maxParticles = readInt(d, "maxParticles");
    // The pool is sized first; this also resets blend, mode and position type, which the keys
    // below then overwrite.
    if (!initWithTotalParticles(maxParticles)) {
        log("ParticleSystem: cannot hold %d particles", maxParticles);
        return false;
    }

    _configName = entry(d, "configName").asString();
    const bool hasConfigName = !_configName.empty();
    _angle = readFloat(d, "angle");
    _angleVar = readFloat(d, "angleVariance");
    _duration = readFloat(d, "duration");
    // With a config name the source blend is read as a float and clamped into range; otherwise it
    // is read as an int.
    _blendFunc.src = hasConfigName ? readEnumFromFloat(d, "blendFuncSource")
                                   : static_cast<uint32_t>(readInt(d, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(readInt(d, "blendFuncDestination"));
    _startColor = readColor(d, "startColor");
    _startColorVar = readColor(d, "startColorVariance");
    _endColor = readColor(d, "finishColor");
    _endColorVar = readColor(d, "finishColorVariance");
    _startSize = readFloat(d, "startParticleSize");
    _startSizeVar = readFloat(d, "startParticleSizeVariance");
    _endSize = readFloat(d, "finishParticleSize");
    _endSizeVar = readFloat(d, "finishParticleSizeVariance");
    // The source position sets the node's position; _sourcePosition is left as it was.
    setPosition(readFloat(d, "sourcePositionx"), readFloat(d, "sourcePositiony"));
    _posVar = Vec2(readFloat(d, "sourcePositionVariancex"), readFloat(d, "sourcePositionVariancey"));
    _startSpin = readFloat(d, "rotationStart");
    _startSpinVar = readFloat(d, "rotationStartVariance");
    _endSpin = readFloat(d, "rotationEnd");
    _endSpinVar = readFloat(d, "rotationEndVariance");

    // Only types 0 and 1 are accepted; any other type leaves the pool sized but reports failure.
    const int emitterType = readInt(d, "emitterType");
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(readFloat(d, "gravityx"), readFloat(d, "gravityy"));
        _speed = readFloat(d, "speed");
        _speedVar = readFloat(d, "speedVariance");
        _radialAccel = readFloat(d, "radialAcceleration");
        _radialAccelVar = readFloat(d, "radialAccelVariance");
        _tangentialAccel = readFloat(d, "tangentialAcceleration");
        _tangentialAccelVar = readFloat(d, "tangentialAccelVariance");
        _rotationIsDir = entry(d, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        // Lists that carry a config name store these as whole numbers.
        auto wholeOrFloat = [&](const char* key) {
            return hasConfigName ? static_cast<float>(readInt(d, key)) : readFloat(d, key);
        };
        _startRadius = wholeOrFloat("maxRadius");
        // Variances are read as floats in both kinds of list.
        _startRadiusVar = readFloat(d, "maxRadiusVariance");
        _endRadius = wholeOrFloat("minRadius");
        _endRadiusVar = readFloat(d, "minRadiusVariance");
        _rotatePerSecond = wholeOrFloat("rotatePerSecond");
        _rotatePerSecondVar = readFloat(d, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = readFloat(d, "particleLifespan");
    _lifeVar = readFloat(d, "particleLifespanVariance");
    // The rate lets the pool fill over one lifetime, e.g. 300 particles with a life of 2 give 150
    // per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // Under a batch node no texture is loaded and the y-flip keeps its current value.
    if (!_batchNode) {
        _opacityModifyRGB = false;
        std::string textureName = entry(d, "textureFileName").asString();
        const auto slash = textureName.find_last_of('/');
        // A directory in the texture name is replaced by the list's own when they differ, e.g. fx/
        // with art/spark.png gives fx/spark.png; a bare name gets the directory prepended.
        if (slash != std::string::npos) {
            if (!dirname.empty() && textureName.substr(0, slash + 1) != dirname) {
                textureName = dirname + textureName.substr(slash + 1);
            }
        } else if (!dirname.empty() && !textureName.empty()) {
            textureName = dirname + textureName;
        }

        Texture2D* texture = nullptr;
        if (!textureName.empty()) {
            FileUtils* files = FileUtils::getInstance();
            const bool notify = files->isPopupNotify();
            // Popup notification is turned off for this lookup and restored afterwards, because a
            // missing file here is expected and can be covered by embedded data.
            files->setPopupNotify(false);
            texture = Director::getInstance()->getTextureCache()->addImage(textureName);
            files->setPopupNotify(notify);
        }
        if (texture) {
            setTexture(texture);
        } else if (d.count("textureImageData")) {
            const std::string data = entry(d, "textureImageData").asString();
            if (!data.empty()) {
                // The length must fit the unsigned int that base64Decode takes.
                if (data.size() > 0xFFFFFFFFu) return false;
                MallocBuffer decoded;
                const unsigned int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                                                static_cast<unsigned int>(data.size()), &decoded.bytes);
                MallocBuffer inflated;
                const ssize_t inflatedLength =
                    decoded.bytes ? ZipUtils::inflateMemory(decoded.bytes, decodedLength, &inflated.bytes) : 0;
                if (!inflated.bytes) {
                    log("ParticleSystem: embedded texture of %s does not decode", _plistFile.c_str());
                    return false;
                }
                auto* image = new (std::nothrow) Image();
                // The image is decoded from the inflated bytes and registered in the cache under
                // textureName; the local reference is released whether or not that worked.
                const bool decodedImage = image && image->initFromEncodedData(inflated.bytes, inflatedLength);
                Texture2D* embedded =
                    decodedImage ? Director::getInstance()->getTextureCache()->addImage(image, textureName) : nullptr;
                if (image) image->release();
                if (!embedded) {
                    log("ParticleSystem: embedded texture of %s is not an image", _plistFile.c_str());
                    return false;
                }
                setTexture(embedded);
            }
        }
        const Value& flipped = entry(d, "yCoordFlipped");
        // An absent key leaves the value at 1; a present one is read as an int.
        _yCoordFlipped = d.count("yCoordFlipped") ? flipped.asInt() : 1;
    }
    return true;
}

}  // namespace tessel
