/*
 * Keeps one lazily made reader for the older widget files, whose constructor registers the widget
 * file classes. It stores each file's design size under two derived keys and pairs custom class
 * names with a target and a parse step. A custom parse is found only when both are registered.
 */
#include "tessel/editor/loader/gui_reader.h"

#include <new>

#include "tessel/core/reset_purges.h"
#include "tessel/editor/loader/reader_registry.h"

namespace studio {

namespace {
GUIReader* s_guiReader = nullptr;
}

GUIReader::GUIReader() { registerWidgetFileClasses(); }

GUIReader* GUIReader::getInstance() {
    if (!s_guiReader) {
        s_guiReader = new (std::nothrow) GUIReader();
        tessel::registerResetPurge(&GUIReader::destroyInstance);
    }
    return s_guiReader;
}

void GUIReader::destroyInstance() {
    // Released through its reference count rather than deleted, and the pointer is cleared either
    // way.
    if (s_guiReader) s_guiReader->release();
    s_guiReader = nullptr;
}

void GUIReader::storeFileDesignSize(const std::string& fileName, const tessel::Size& size) {
    // The keys are the file name plus a suffix, so "a.json" stores "a.jsonwidth" and
    // "a.jsonheight".
    _fileDesignSizes[fileName + "width"] = tessel::Value(size.width);
    _fileDesignSizes[fileName + "height"] = tessel::Value(size.height);
}

tessel::Size GUIReader::getFileDesignSize(const std::string& fileName) const {
    auto w = _fileDesignSizes.find(fileName + "width");
    auto h = _fileDesignSizes.find(fileName + "height");
    // Both keys must exist; otherwise the result is a zero size.
    if (w == _fileDesignSizes.end() || h == _fileDesignSizes.end()) return tessel::Size();
    return tessel::Size(w->second.asFloat(), h->second.asFloat());
}

void GUIReader::registerTypeAndCallBack(const std::string& className, tessel::Ref* target, const CustomParse& parse) {
    _customTargets[className] = target;
    _customParses[className] = parse;
}

const GUIReader::CustomParse* GUIReader::findCustomParse(const std::string& className) const {
    auto target = _customTargets.find(className);
    auto parse = _customParses.find(className);
    // The returned pointer points into the map and stays valid until that class name is registered
    // again or the reader is destroyed.
    if (target == _customTargets.end() || parse == _customParses.end()) return nullptr;
    return &parse->second;
}

}  // namespace studio
