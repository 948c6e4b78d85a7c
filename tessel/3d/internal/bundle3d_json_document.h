#pragma once

#include <cstdlib>
#include <memory>

#include <rapidjson/document.h>

#include "tessel/3d/bundle3d.h"

namespace tessel {

struct Bundle3D::JsonDocument {
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> text;  // the file's bytes and a NUL; the document points into it
    rapidjson::Document document;
};

}  // namespace tessel
