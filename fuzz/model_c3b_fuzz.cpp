// Model bundles in the ".c3b" form; the body is shared with the other form.
#include "model_bundle_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::fuzzModelBundle(data, size, ".c3b");
}
