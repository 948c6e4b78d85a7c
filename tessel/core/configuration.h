#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/core/value.h"

namespace tessel {

// What the GPU can do and a few engine settings, as typed fields for hot
// paths and as a dictionary anyone can read by key. There is no
// configuration file: the dictionary holds the engine entries written at
// creation (and, once gathered from a GL context, the "gl." entries); any
// other key answers the caller's default. Until the GPU has been queried
// every optional GPU feature reads as unsupported and the maximum texture
// size as 0.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    bool init();

    // Queries the current GL context (vendor, limits, extensions) and fills
    // the GPU fields and the "gl." entries. A compressed texture family is
    // reported only when the GPU lists it and the texture code can upload it.
    // Defined by the renderer module, which owns the texture code; the
    // director calls it through the graphics services.
    void gatherGPUInfo();

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 images are always decoded in software here, whatever the GPU says.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxDirectionalLightNum() const { return _maxDirLightInShader; }
    int getMaxPointLightNum() const { return _maxPointLightInShader; }
    int getMaxSpotLightNum() const { return _maxSpotLightInShader; }
    int getAnimate3DQuality() const { return _animate3DQuality; }

    // False until the extension list has been gathered; then a plain
    // substring search of that list.
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value, or `defaultValue` itself when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value()) const;

    // A printable dump of the dictionary.
    std::string getInfo() const;

protected:
    Configuration();

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    const char* _glExtensions = nullptr;  // points into _glExtensionsCopy once gathered
    std::string _glExtensionsCopy;        // the GL's own text dies with its context
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 2;
    ValueMap _valueDict;
};

}  // namespace tessel
