#pragma once

#include <string>

#include <rapidjson/document.h>

#include "tessel/scene/component.h"

namespace studio {

class BinaryJsonDocument;
class BinaryJsonNode;

// What an audio component reads its properties from: a JSON value, or a
// node of the legacy binary tree with its document. Any may be null.
struct ComAudioRecord {
    const rapidjson::Value* json = nullptr;
    BinaryJsonNode* node = nullptr;
    BinaryJsonDocument* document = nullptr;
};

// The sound of a node from an editor scene file: background music, which
// plays as soon as the component has read its properties, or a preloaded
// sound effect. Leaving the scene stops every sound of the audio engine.
class ComAudio : public tessel::Component {
public:
    // The properties as read, before they are checked.
    struct Properties {
        bool hasClassName = false;
        std::string className;
        bool hasName = false;
        std::string name;
        bool hasFileData = false;
        bool hasPath = false;
        std::string path;
        int resourceType = -1;
        int loop = 0;
    };
    // Reads the properties from a node of the legacy binary tree; the
    // scene-file loader installs this reader.
    using BinaryPropertiesReader = void (*)(BinaryJsonDocument* document, BinaryJsonNode* node, Properties& out);
    static void setBinaryPropertiesReader(BinaryPropertiesReader reader);

    static ComAudio* create();

    ~ComAudio() override = default;

    bool init() override;
    void onEnter() override {}
    void onExit() override;
    // Reads a ComAudioRecord; false when it is missing or refused.
    virtual bool serialize(void* record);
    // The scene data hook of components reads the same record.
    bool readProperties(void* data) override { return serialize(data); }
    bool isEnabled() const override { return _enabled; }
    void setEnabled(bool enabled) override { _enabled = enabled; }

    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }
    void setFile(const std::string& filePath) { _filePath = filePath; }
    const std::string& getFile() const { return _filePath; }

protected:
    ComAudio();

private:
    std::string _filePath;
    bool _loop = false;
};

}  // namespace studio
