// The module functions a Windows VST3 host calls after loading and before unloading the DLL: nothing to set
// up or tear down, as the factory lives in static storage and instances clean up after themselves.
#include "pluginterfaces/base/fplatform.h"

extern "C" {

SMTG_EXPORT_SYMBOL bool InitDll() {
    return true;
}

SMTG_EXPORT_SYMBOL bool ExitDll() {
    return true;
}
}
