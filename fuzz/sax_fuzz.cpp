// XML documents (tile maps) come from resource files. The replay must hand out
// well-formed calls: attribute arrays that end in a null entry, strings that
// end where their length says, and ends that close the latest open element.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tessel/core/sax_parser.h"

using namespace tessel;

namespace {

class Checker : public SAXDelegator {
public:
    void startElement(void*, const char* name, const char** atts) override {
        size_t count = 0;
        for (const char** a = atts; *a; ++a) {
            volatile size_t length = std::strlen(*a);
            (void)length;
            ++count;
        }
        if (count % 2 != 0) __builtin_trap();
        open.push_back(name);
    }
    void endElement(void*, const char* name) override {
        if (open.empty() || open.back() != name) __builtin_trap();
        open.pop_back();
    }
    void handleText(void*, const char* s, int len) override {
        if (len < 0 || std::strlen(s) != static_cast<size_t>(len)) __builtin_trap();
    }
    std::vector<std::string> open;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SAXParser parser;
    Checker checker;
    parser.init("UTF-8");
    parser.setDelegator(&checker);
    if (!parser.parse(reinterpret_cast<const char*>(data), size)) __builtin_trap();
    if (!checker.open.empty()) __builtin_trap();
    return 0;
}
