#pragma once

#include <functional>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "tessel/core/ref.h"
#include "tessel/core/value.h"
#include "tessel/math/size.h"

namespace tessel {
namespace ui {
class Widget;
}
}  // namespace tessel

namespace studio {

// Shared state of the older widget files: the directory of the file being
// read (put in front of plain image names by the widget readers) and the
// design size recorded for each file.
class GUIReader : public tessel::Ref {
public:
    using CustomParse = std::function<void(const std::string& className, tessel::ui::Widget* widget,
                                           const rapidjson::Value& customOptions)>;

    static GUIReader* getInstance();
    static void destroyInstance();

    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    void storeFileDesignSize(const std::string& fileName, const tessel::Size& size);
    // The stored size, or (0, 0) for a file never read.
    tessel::Size getFileDesignSize(const std::string& fileName) const;

    // Custom widget classes may install a parse step for their extra JSON;
    // nothing in the engine does.
    void registerTypeAndCallBack(const std::string& className, tessel::Ref* target, const CustomParse& parse);
    const CustomParse* findCustomParse(const std::string& className) const;

private:
    GUIReader();
    std::string _filePath;
    tessel::ValueMap _fileDesignSizes;
    std::map<std::string, tessel::Ref*> _customTargets;
    std::map<std::string, CustomParse> _customParses;
};

}  // namespace studio
