// The object factory's records of the scene-file readers. Nothing names this
// unit, so the module's link options keep it (and through it every reader)
// in each program that links the loader.
#include "tessel/editor/loader/reader_registry.h"

#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/armature_node_reader.h"
#include "tessel/editor/loader/button_reader.h"
#include "tessel/editor/loader/check_box_reader.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/image_view_reader.h"
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/animation/actions/legacy_binary_animation.h"
#include "tessel/editor/loader/loading_bar_reader.h"
#include "tessel/editor/loader/node3d_readers.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/particle_3d_reader.h"
#include "tessel/editor/loader/slider_reader.h"
#include "tessel/editor/loader/text_atlas_reader.h"
#include "tessel/editor/loader/text_bm_font_reader.h"
#include "tessel/editor/loader/text_field_reader.h"
#include "tessel/editor/loader/text_reader.h"

extern "C" {
// Named by the linker option of the module's CMake target.
int tessel_editor_loader_readers_anchor = 0;
}

namespace studio {

namespace {

struct Registration {
    const char* name;
    tessel::ObjectFactory::Instance create;
};

// The project-node and audio readers are reached through their instances by
// the loader and are not in the factory.
const Registration kReaders[] = {
    {"NodeReader", &NodeReader::createInstance},
    {"SingleNodeReader", &SingleNodeReader::createInstance},
    {"SpriteReader", &SpriteReader::createInstance},
    {"ParticleReader", &ParticleReader::createInstance},
    {"GameMapReader", &GameMapReader::createInstance},
    {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
    {"WidgetReader", &WidgetReader::createInstance},
    {"LayoutReader", &LayoutReader::createInstance},
    {"ScrollViewReader", &ScrollViewReader::createInstance},
    {"ListViewReader", &ListViewReader::createInstance},
    {"PageViewReader", &PageViewReader::createInstance},
    {"ButtonReader", &ButtonReader::createInstance},
    {"CheckBoxReader", &CheckBoxReader::createInstance},
    {"ImageViewReader", &ImageViewReader::createInstance},
    {"LoadingBarReader", &LoadingBarReader::createInstance},
    {"SliderReader", &SliderReader::createInstance},
    {"TextAtlasReader", &TextAtlasReader::createInstance},
    {"TextBMFontReader", &TextBMFontReader::createInstance},
    {"TextReader", &TextReader::createInstance},
    {"TextFieldReader", &TextFieldReader::createInstance},
    // 3D nodes.
    {"Node3DReader", &Node3DReader::createInstance},
    {"Sprite3DReader", &Sprite3DReader::createInstance},
    {"UserCameraReader", &UserCameraReader::createInstance},
    {"Particle3DReader", &Particle3DReader::createInstance},
};

const bool s_registered = (registerNodeReaders(), true);

// Audio components read the legacy binary tree through the loader.
const bool s_comAudioRows = (ComAudio::setBinaryPropertiesReader(&readComAudioBinaryProperties), true);

}  // namespace

void registerNodeReaders() {
    tessel::ObjectFactory* factory = tessel::ObjectFactory::getInstance();
    if (!factory) return;
    for (const Registration& r : kReaders) {
        tessel::ObjectFactory::TypeInfo info;
        info._class = r.name;
        info._fun = r.create;
        factory->registerType(info);
    }
}

void registerConverterReaders() { registerNodeReaders(); }

}  // namespace studio

namespace studio {
void registerWidgetFileClasses() { registerNodeReaders(); }
}  // namespace studio
