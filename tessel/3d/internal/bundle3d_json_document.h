#pragma once

#include <vector>

#include <rapidjson/document.h>

#include "tessel/3d/bundle3d.h"

namespace tessel {

struct Bundle3D::JsonDocument {
    std::vector<char> text;  // NUL-terminated; the document points into it
    rapidjson::Document document;
};

}  // namespace tessel
