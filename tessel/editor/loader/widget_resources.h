#pragma once

#include <functional>
#include <string>

#include <flatbuffers/flatbuffers.h>

#include "tessel/editor/loader/common_options.h"
#include "tessel/ui/texture_res_type.h"

namespace tinyxml2 {
class XMLElement;
}

namespace tessel {
class Node;
}

namespace studio {

struct CsbResource;

// Reads the attributes of one resource element ("FileData",
// "NormalFileData" and the like) over what earlier elements of the same name
// set: "Path", "Plist" and, when `readType`, "Type" through the resource-type
// rule. An image of a sprite sheet (type 1) records its sheet in the
// converter context; fonts pass `isImage` false and record nothing.
void readResourceElement(const tinyxml2::XMLElement* element, ResourceValues& into, bool readType, bool isImage);

// Shows the image of a resource table through `load` (name, resource type),
// or adds the "%s missed" label: a file must exist, a frame must be in the
// sprite-frame cache (else the label names the sheet or its missing
// texture), any other type loads nothing. With `skipEmptyPath` an empty path
// loads and reports nothing. A table that is absent counts as an empty one.
// True when the image was handed to `load`.
bool loadWidgetResource(tessel::Node* widget, const CsbResource* resource, bool skipEmptyPath,
                        const std::function<void(const std::string& name, int resourceType)>& load);

// A resource type as scene files store it, for the widgets' loaders.
inline tessel::ui::TextureResType textureResType(int stored) {
    return static_cast<tessel::ui::TextureResType>(stored);
}

// The font file of a resource table: true with `fontFile` set when its path
// names an existing file; a path that does not exist adds the "%s missed"
// label; an empty path does neither.
bool findFontResource(tessel::Node* widget, const CsbResource* resource, std::string& fontFile);

}  // namespace studio
