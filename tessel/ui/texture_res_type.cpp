/*
 * Writes a log line saying that a widget's image load did nothing because its texture type was
 * neither kind.
 */
#include "tessel/ui/texture_res_type.h"

#include "tessel/core/log.h"

namespace tessel {
namespace ui {

void logUnknownTextureType(const char* call, TextureResType type, const std::string& name) {
    // An enum class needs the explicit cast so that %d prints its stored number, for example 2.
    log("%s: unknown texture type %d for '%s'; nothing loaded", call, static_cast<int>(type), name.c_str());
}

}  // namespace ui
}  // namespace tessel
