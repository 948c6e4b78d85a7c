/*
 * Creates extension records as autoreleased objects; it deletes a record whose init fails and
 * returns null then, or when allocation fails.
 */
#include "tessel/editor/loader/object_extension_data.h"

#include <new>

namespace studio {

ObjectExtensionData* ObjectExtensionData::create() {
    auto* data = new (std::nothrow) ObjectExtensionData();
    if (data && data->init()) {
        data->autorelease();
        return data;
    }
    delete data;
    return nullptr;
}

}  // namespace studio
