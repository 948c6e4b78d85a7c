/*
 * Resolves resource references for widget loading: XML resource elements are read into
 * ResourceValues, and flatbuffer resource tables are checked against the file system or the
 * sprite-frame cache before a path reaches the caller's loader. A reference that cannot be
 * resolved adds a missing-resource label to the widget instead of loading anything. Both
 * singletons are fetched on each call, and a null one counts as not found.
 */
#include "tessel/editor/loader/widget_resources.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/csd_converter_context.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace studio {

namespace {
// An absent flatbuffer string reads as empty.
std::string text(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
}  // namespace

void readResourceElement(const tinyxml2::XMLElement* element, ResourceValues& into, bool readType, bool isImage) {
    if (!element) return;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "Path") == 0) into.path = a->Value();
        else if (std::strcmp(a->Name(), "Plist") == 0) into.plist = a->Value();
        else if (readType && std::strcmp(a->Name(), "Type") == 0) into.type = resourceTypeFromXml(a->Value());
    }
    // into.type may come from an earlier element when readType is false or this element has no
    // Type attribute, and the check uses whatever it holds.
    if (isImage && into.type == 1) CsdConverterContext::getInstance()->addSpriteSheet(into.plist);
}

bool loadWidgetResource(tessel::Node* widget, const CsbResource* resource, bool skipEmptyPath,
                        const std::function<void(const std::string& name, int resourceType)>& load) {
    // An absent table gives an empty path and type 0.
    const std::string path = resource ? text(resource->path()) : std::string();
    const int type = resource ? resource->resourceType() : 0;
    if (path.empty() && skipEmptyPath) return false;

    std::string errorPath;
    if (type == 0) {
        tessel::FileUtils* files = tessel::FileUtils::getInstance();
        if (files && files->isFileExist(path)) {
            load(path, type);
            return true;
        }
        errorPath = path;
    } else if (type == 1) {
        tessel::SpriteFrameCache* frames = tessel::SpriteFrameCache::getInstance();
        if (frames && frames->getFrame(path)) {
            load(path, type);
            return true;
        }
        // For a frame the label names what spriteFrameErrorPath derives from the plist, not the
        // frame path.
        errorPath = spriteFrameErrorPath(resource ? text(resource->plistFile()) : std::string());
    }
    // A type other than 0 or 1 leaves errorPath empty and still reaches this call.
    addMissingResourceLabel(widget, errorPath);
    return false;
}

bool findFontResource(tessel::Node* widget, const CsbResource* resource, std::string& fontFile) {
    const std::string path = resource ? text(resource->path()) : std::string();
    if (path.empty()) return false;
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    if (files && files->isFileExist(path)) {
        fontFile = path;
        return true;
    }
    addMissingResourceLabel(widget, path);
    return false;
}

}  // namespace studio
