#pragma once

// The panel part shared by the panel, scroll view, list view and page view
// tables: one XML reading, one set of builder calls and one apply, written
// once for the four table types that repeat the panel's slots.
#include <cstdint>
#include <functional>

#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/widget_reader.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/ui/layout.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

// The panel values of one XML element with the converter's defaults.
struct PanelValues {
    ResourceValues image;
    bool clipAble = false;
    CsbColor bgColor{255, 0, 0, 0};
    CsbColor bgStartColor{255, 0, 0, 0};
    CsbColor bgEndColor{255, 0, 0, 0};
    int colorType = 0;
    uint8_t bgColorOpacity = 255;
    CsbVec2 colorVector{0.0f, -0.5f};
    CsbCapInsets capInsets{0, 0, 0, 0};
    CsbSize scale9Size{0, 0};
    bool scale9Enabled = false;
};

// Reads the panel's attributes and children; `attribute` and `child` see
// the ones the panel does not know (a scroll view's, a list view's) and
// may read them.
PanelValues readPanelValues(const tinyxml2::XMLElement* objectData,
                            const std::function<void(const char* name, const char* value)>& attribute,
                            const std::function<void(const tinyxml2::XMLElement* child)>& child);

// A scroll or list view's "InnerNodeSize" child ("Width", "Height") over
// `innerSize`; other children leave it.
void readInnerNodeSize(const tinyxml2::XMLElement* child, CsbSize& innerSize);

// Puts the panel slots into a table builder of any of the four tables.
template <typename Builder>
void addPanelFields(Builder& builder, flatbuffers::Offset<CsbCommonOptions> common,
                    flatbuffers::Offset<CsbResource> image, const PanelValues& v) {
    builder.add_nodeOptions(common);
    builder.add_backGroundImageData(image);
    builder.add_clipAble(v.clipAble);
    builder.add_bgColor(&v.bgColor);
    builder.add_bgStartColor(&v.bgStartColor);
    builder.add_bgEndColor(&v.bgEndColor);
    builder.add_colorType(v.colorType);
    builder.add_bgColorOpacity(v.bgColorOpacity);
    builder.add_colorVector(&v.colorVector);
    builder.add_capInsets(&v.capInsets);
    builder.add_scale9Size(&v.scale9Size);
    builder.add_backGroundScale9Enable(v.scale9Enabled);
}

inline tessel::ColorRGB rgbOf(const CsbColor& c) { return tessel::ColorRGB(c.r(), c.g(), c.b()); }

// The panel apply up to the common options: clipping, nine-slice flag,
// colour vector, colour type and colours, background image (or its
// "%s missed" label), and the widget's colour and opacity.
template <typename Options>
void applyPanelBackground(tessel::ui::Layout* panel, const Options* o) {
    using tessel::ui::Layout;
    panel->setClippingEnabled(o->clipAble());
    panel->setBackGroundImageScale9Enabled(o->backGroundScale9Enable());
    if (const CsbVec2* v = o->colorVector()) panel->setBackGroundColorVector(tessel::Vec2(v->x(), v->y()));
    panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(o->colorType()));
    if (o->bgStartColor() && o->bgEndColor()) {
        panel->setBackGroundColor(rgbOf(*o->bgStartColor()), rgbOf(*o->bgEndColor()));
    }
    if (o->bgColor()) panel->setBackGroundColor(rgbOf(*o->bgColor()));
    panel->setBackGroundColorOpacity(o->bgColorOpacity());
    loadWidgetResource(panel, o->backGroundImageData(), /*skipEmptyPath=*/true,
                       [panel](const std::string& name, int type) {
                           panel->setBackGroundImage(name, textureResType(type));
                       });
    const CsbCommonOptions* common = o->nodeOptions();
    if (const CsbColor* c = common ? common->color() : nullptr) panel->setColor(rgbOf(*c));
    if (common) panel->setOpacity(common->alpha());
}

// The panel apply from the common options on: the shared widget reader,
// then the nine-slice cap insets and size, or the common size.
template <typename Options>
void applyPanelCommonAndSize(tessel::ui::Layout* panel, const Options* o) {
    const CsbCommonOptions* common = o->nodeOptions();
    WidgetReader::getInstance()->applyOptions(panel, reinterpret_cast<const flatbuffers::Table*>(common));
    if (o->backGroundScale9Enable()) {
        if (const CsbCapInsets* c = o->capInsets()) {
            panel->setBackGroundImageCapInsets(tessel::Rect(c->x(), c->y(), c->width(), c->height()));
        }
        if (const CsbSize* s = o->scale9Size()) panel->setContentSize(tessel::Size(s->width(), s->height()));
    } else if (!panel->isIgnoreSize()) {
        if (const CsbSize* s = common ? common->size() : nullptr) {
            panel->setContentSize(tessel::Size(s->width(), s->height()));
        }
    }
}

}  // namespace studio
