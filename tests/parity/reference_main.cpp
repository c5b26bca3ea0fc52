// Writes the reference session as the Linux module plays it, for the Windows build's tests to compare with.
//   zel-reference-render FOLDER
#include "parity/reference_render.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto render = zel::test::renderReference(ZEL_MODULE_PATH, error);
    if (!render) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return zel::test::writeReference(*render, argv[1]) ? 0 : 1;
}
