/*
 * Builds and configures image-view widgets from three sources. Editor XML becomes a flatbuffer
 * table holding the common widget options, the image resource, cap insets, a scale-9 size and the
 * scale-9 flag. Binary tables are applied by loading the texture, setting scale-9, applying the
 * common widget options and then settling the content size. The older JSON form goes through the
 * base widget reader first, then the image, scale-9 and color values.
 */
#include "tessel/editor/loader/image_view_reader.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/image_view.h"

namespace studio {

using tessel::ui::ImageView;

ImageViewReader* ImageViewReader::getInstance() { return sharedReader<ImageViewReader>(); }
tessel::Ref* ImageViewReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    bool scale9 = false;
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, width = 0, height = 0;
    ResourceValues image;
    if (objectData) {
        // Attributes are read before any child element, so the scale-9 flag is known when "Size"
        // is met regardless of attribute order.
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            if (std::strcmp(name, "Scale9Enable") == 0) scale9 = xmlBool(a->Value());
            else if (std::strcmp(name, "Scale9OriginX") == 0) capX = xmlFloat(a->Value());
            else if (std::strcmp(name, "Scale9OriginY") == 0) capY = xmlFloat(a->Value());
            else if (std::strcmp(name, "Scale9Width") == 0) capWidth = xmlFloat(a->Value());
            else if (std::strcmp(name, "Scale9Height") == 0) capHeight = xmlFloat(a->Value());
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // "Size" is kept only for scale-9 views; otherwise the stored scale-9 size stays (0,
            // 0).
            if (std::strcmp(c->Name(), "Size") == 0 && scale9) {
                width = xmlFloat(c->Attribute("X"));
                height = xmlFloat(c->Attribute("Y"));
            } else if (std::strcmp(c->Name(), "FileData") == 0) {
                readResourceElement(c, image, /*readType=*/true, /*isImage=*/true);
            }
        }
    }
    auto resource = writeResource(builder, image);
    const CsbCapInsets capInsets(capX, capY, capWidth, capHeight);
    const CsbSize scale9Size(width, height);
    return tableOffset(CreateCsbImageViewOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                                 &capInsets, &scale9Size, scale9));
}

void ImageViewReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* view = dynamic_cast<ImageView*>(node);
    const auto* o = asTable<CsbImageViewOptions>(options);
    if (!view || !o) return;
    // An empty path is looked up like any other and reported.
    loadWidgetResource(view, o->fileNameData(), /*skipEmptyPath=*/false,
                       [view](const std::string& name, int type) {
                           view->loadTexture(name, textureResType(type));
                       });
    // Scale-9 is set before the common options, and the size is settled after them.
    view->setScale9Enabled(o->scale9Enabled());
    const CsbCommonOptions* common = o->nodeOptions();
    WidgetReader::getInstance()->applyOptions(view, untyped(common));
    // For scale-9 views, unified and ignored size are both cleared, and then the stored scale-9
    // size replaces any size the common options set.
    if (o->scale9Enabled()) {
        view->setUnifiedSize(false);
        view->setIgnoreSize(false);
        if (const CsbSize* s = o->scale9Size()) view->setContentSize(tessel::Size(s->width(), s->height()));
        if (const CsbCapInsets* c = o->capInsets()) {
            view->setCapInsets(tessel::Rect(c->x(), c->y(), c->width(), c->height()));
        }
    } else if (const CsbSize* s = common ? common->size() : nullptr) {
        view->setContentSize(tessel::Size(s->width(), s->height()));
    }
}

tessel::Node* ImageViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ImageView* view = ImageView::create();
    if (view) applyOptions(view, options);
    return view;
}

bool ImageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbImageViewOptions>(options)->Verify(verifier);
}

void ImageViewReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    const rapidjson::Value& image = j.getObjectValue(options, "fileNameData");
    const int type = j.getIntValue(image, "resourceType", 0);
    const char* path = j.getStringValue(image, "path", nullptr);
    // An empty or missing path loads no texture, unlike the binary path, which looks up and
    // reports an empty one.
    if (path && *path) view->loadTexture(getResourcePath(image, "path", type), textureResType(type));

    const bool scale9 = j.getBoolValue(options, "scale9Enable", false);
    view->setScale9Enabled(scale9);
    if (scale9) {
        // Without these keys a scale-9 view defaults to 80x80 with cap insets (0, 0, 1, 1).
        view->setContentSize(tessel::Size(j.getFloatValue(options, "scale9Width", 80),
                                          j.getFloatValue(options, "scale9Height", 80)));
        view->setCapInsets(tessel::Rect(j.getFloatValue(options, "capInsetsX", 0), j.getFloatValue(options, "capInsetsY", 0),
                                        j.getFloatValue(options, "capInsetsWidth", 1),
                                        j.getFloatValue(options, "capInsetsHeight", 1)));
    }
    // Color and opacity come last, after the texture and scale-9 settings.
    applyJsonColorProperties(view, options);
}

}  // namespace studio
