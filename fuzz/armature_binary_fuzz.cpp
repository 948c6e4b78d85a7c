// Armature configuration files in the older binary tree form; the body is
// shared with the other forms.
#include "armature_file_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::fuzzArmatureFile(data, size, ".csb");
}
