// The module functions a Linux VST3 host calls around loading and unloading: nothing to set up or tear
// down, as the factory lives in static storage and instances clean up after themselves.
#include "pluginterfaces/base/fplatform.h"

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) {
    return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit() {
    return true;
}
}
