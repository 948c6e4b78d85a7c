// The object factory's records of the widget classes, made when the program
// starts. The module's link options keep this unit in every program that
// links the widgets, and it names every class, so none is left out.
#include "tessel/core/object_factory.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "tessel/ui/text_field.h"

extern "C" {
// Named by the linker option of the module's CMake target.
int tessel_ui_widget_classes_anchor = 0;
}

namespace tessel {
namespace ui {

namespace {

Ref* createButton() { return Button::create(); }
Ref* createLayout() { return Layout::create(); }
Ref* createCheckBox() { return CheckBox::create(); }
Ref* createImageView() { return ImageView::create(); }
Ref* createLoadingBar() { return LoadingBar::create(); }
Ref* createSlider() { return Slider::create(); }
Ref* createScrollView() { return ScrollView::create(); }
Ref* createListView() { return ListView::create(); }
Ref* createPageView() { return PageView::create(); }
Ref* createText() { return Text::create(); }
Ref* createTextAtlas() { return TextAtlas::create(); }
Ref* createTextBMFont() { return TextBMFont::create(); }
Ref* createTextField() { return TextField::create(); }

struct Registration {
    const char* name;
    ObjectFactory::Instance create;
};

const Registration kWidgetClasses[] = {
    {"Button", &createButton},
    {"Layout", &createLayout},
    {"CheckBox", &createCheckBox},
    {"ImageView", &createImageView},
    {"LoadingBar", &createLoadingBar},
    {"Slider", &createSlider},
    {"ScrollView", &createScrollView},
    {"ListView", &createListView},
    {"PageView", &createPageView},
    {"Text", &createText},
    {"TextAtlas", &createTextAtlas},
    {"TextBMFont", &createTextBMFont},
    {"TextField", &createTextField},
};

// Registers every class; names already registered keep their records.
bool registerWidgetClasses() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return false;
    for (const Registration& r : kWidgetClasses) {
        ObjectFactory::TypeInfo info;
        info._class = r.name;
        info._fun = r.create;
        factory->registerType(info);
    }
    return true;
}

const bool s_registered = registerWidgetClasses();

}  // namespace

}  // namespace ui
}  // namespace tessel
