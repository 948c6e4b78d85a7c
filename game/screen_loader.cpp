/*
 * Uses the installed builder when one is set, else the scene-file loader, and never returns null:
 * a failed build is logged and replaced by an empty node.
 */
#include "screen_loader.h"

#include "tessel/core/log.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/scene/node.h"

namespace {

ScreenLoader::Builder& installed() {
    static ScreenLoader::Builder builder;
    return builder;
}

}  // namespace

namespace ScreenLoader {

void setBuilder(const Builder& builder) { installed() = builder; }

tessel::Node* load(const std::string& fileName) {
    tessel::Node* node =
        installed() ? installed()(fileName) : tessel::CSLoader::createNodeFromFile(fileName);
    if (node) return node;
    tessel::log("ScreenLoader: cannot build \"%s\"", fileName.c_str());
    return tessel::Node::create();
}

}  // namespace ScreenLoader
