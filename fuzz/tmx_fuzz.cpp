// Tile maps and their tileset files come from resource files. The input holds
// a tileset file, a NUL byte, then the map text; the map may name the
// tileset as "t.tsx" (or anything else, which is then missing). Parsing must
// never crash, overread or allocate without bound, and every layer record
// must hold either no cells or exactly width x height of them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tessel/content/tmx_map_info.h"
#include "tessel/core/autorelease_pool.h"

using namespace tessel;

namespace {

const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-tmx-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return made ? std::string(made) : std::string("/tmp");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string tsx = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string map = split == std::string::npos ? input : input.substr(split + 1);
    const std::string& dir = scratchDirectory();
    std::ofstream(dir + "/t.tsx", std::ios::binary | std::ios::trunc) << tsx;

    if (TMXMapInfo* info = TMXMapInfo::createWithXML(map, dir)) {
        for (TMXLayerInfo* layer : info->getLayers()) {
            if (!layer->getTiles()) continue;
            if (static_cast<int64_t>(layer->getTileVector().size()) != layer->cellCount()) __builtin_trap();
        }
        for (TMXTilesetInfo* tileset : info->getTilesets()) {
            tileset->setImageSize(Size(137, 64));
            tileset->getRectForGID(0xFFFFFFFFu);
        }
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
