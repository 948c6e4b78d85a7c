// scene-compiler: editor XML scenes to binary scene files.
//
//   scene-compiler <input.xml> <output.csb>
#include <cstdio>
#include <string>

#include "scene_compiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input.xml> <output.csb>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!tessel::scenecompiler::compileSceneFile(argv[1], argv[2], error)) {
        std::fprintf(stderr, "scene-compiler: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
