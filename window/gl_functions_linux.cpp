#include "window/gl_functions.h"

namespace zel::ui {

// libGL exports every function of the core profile: nothing to look up.
bool loadGlFunctions(GlFunctionLookup) {
    return true;
}

} // namespace zel::ui
