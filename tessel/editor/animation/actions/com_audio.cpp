/*
 * Registers a "ComAudio" factory record and implements the audio component of editor scenes.
 * serialize takes a ComAudioRecord and fills one Properties structure, either from JSON with
 * readJson or from the legacy binary tree through the reader installed with
 * setBinaryPropertiesReader. The record is then checked: it needs a class name, file data, a path
 * and resource type 0. "BackgroundAudio" preloads the music and starts it at once, while
 * "ComAudio" only preloads an effect. onExit stops the whole engine's music and effects.
 */
#include "tessel/editor/animation/actions/com_audio.h"

#include <new>

#include "tessel/audio/simple_audio_engine.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/object_factory.h"

extern "C" {
// Named by the linker option of the module's CMake target: keeps the factory
// record of "ComAudio" in every program.
int tessel_editor_animation_com_audio_anchor = 0;
}

namespace studio {

namespace {

// Stays null until a loader installs a reader; until then a binary-only record leaves Properties
// at its defaults, and serialize refuses it.
ComAudio::BinaryPropertiesReader s_binaryReader = nullptr;

tessel::Ref* createComAudio() { return ComAudio::create(); }

// The factory record that maps "ComAudio" to createComAudio; the anchor symbol above keeps it
// linked.
const tessel::ObjectFactory::TypeInfo s_comAudioType("ComAudio", &createComAudio);

void readJson(const rapidjson::Value& json, ComAudio::Properties& p) {
    if (!json.IsObject()) return;
    auto member = [&json](const char* key) -> const rapidjson::Value* {
        auto found = json.FindMember(key);
        return found == json.MemberEnd() || found->value.IsNull() ? nullptr : &found->value;
    };
    if (const rapidjson::Value* v = member("classname")) {
        // A key that is present but has the wrong type sets the flag to false, so serialize
        // refuses the record.
        p.hasClassName = v->IsString();
        if (p.hasClassName) p.className = v->GetString();
    }
    if (const rapidjson::Value* v = member("name")) {
        p.hasName = v->IsString();
        if (p.hasName) p.name = v->GetString();
    }
    if (const rapidjson::Value* fileData = member("fileData")) {
        p.hasFileData = fileData->IsObject();
        if (p.hasFileData) {
            auto path = fileData->FindMember("path");
            p.hasPath = path != fileData->MemberEnd() && path->value.IsString();
            if (p.hasPath) p.path = path->value.GetString();
            auto type = fileData->FindMember("resourceType");
            // A missing or non-integer resourceType stays -1, which serialize refuses.
            if (type != fileData->MemberEnd() && type->value.IsInt()) p.resourceType = type->value.GetInt();
        }
    }
    if (const rapidjson::Value* v = member("loop")) {
        // The loop value is read only as an integer, so a JSON true or false leaves it at 0.
        if (v->IsInt()) p.loop = v->GetInt();
    }
}

}  // namespace

void ComAudio::setBinaryPropertiesReader(BinaryPropertiesReader reader) { s_binaryReader = reader; }

ComAudio::ComAudio() { setName("ComAudio"); }

ComAudio* ComAudio::create() {
    auto* component = new (std::nothrow) ComAudio();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool ComAudio::init() { return true; }

// Stops every sound of the engine, not only this component's.
void ComAudio::onExit() {
    tessel::sound::SimpleAudioEngine* audio = tessel::sound::SimpleAudioEngine::getInstance();
    if (!audio) return;
    audio->stopBackgroundMusic(true);
    audio->stopAllEffects();
}

bool ComAudio::serialize(void* record) {
    const auto* r = static_cast<const ComAudioRecord*>(record);
    // A record with neither a JSON value nor a binary node is refused before any property is read.
    if (!r || (!r->json && !r->node)) return false;
    Properties p;
    if (r->json) {
        readJson(*r->json, p);
    } else if (s_binaryReader && r->document) {
        // When both a JSON value and a binary node are set, the JSON one is used.
        s_binaryReader(r->document, r->node, p);
    }
    // The default resource type of -1 means it was never read; only 0 passes.
    if (!p.hasClassName || !p.hasFileData || !p.hasPath || p.resourceType != 0) return false;

    // Without a name of its own, the component takes the class name. This happens before the class
    // name is checked, so a refused class still renames the component.
    setName(p.hasName ? p.name : p.className);
    if (p.path.empty()) return false;
    const std::string filePath = tessel::FileUtils::getInstance()->fullPathForFilename(p.path);
    // Nothing to hand the engine, which would log an empty name: the line
    // names the file as the scene wrote it.
    if (filePath.empty()) tessel::log("ComAudio: the sound file \"%s\" is not found", p.path.c_str());
    tessel::sound::SimpleAudioEngine* audio =
        filePath.empty() ? nullptr : tessel::sound::SimpleAudioEngine::getInstance();
    if (p.className == "BackgroundAudio") {
        if (audio) audio->preloadBackgroundMusic(filePath.c_str());
        _filePath = filePath;
        // Any non-zero value loops; for example, 2 loops just like 1.
        _loop = p.loop != 0;
        if (audio) audio->playBackgroundMusic(filePath.c_str(), _loop);
        return true;
    }
    if (p.className == "ComAudio") {
        if (audio) audio->preloadEffect(filePath.c_str());
        _filePath = filePath;
        // An effect does not loop, whatever the record says.
        _loop = false;
        return true;
    }
    return false;
}

}  // namespace studio
