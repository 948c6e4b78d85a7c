// Older JSON scene files come from resource files: the loader's table of
// node loaders builds every node the tree names. No input may crash,
// overread, nest without bound or load a file into itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "headless_director.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/scene/node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (tessel::Node* node = tessel::CSLoader::getInstance()->loadNodeFromJsonContent("fuzz/scene.json", text)) {
        node->getChildrenCount();
    }
    fuzzsupport::endOfInput();
    return 0;
}
