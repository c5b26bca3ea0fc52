#pragma once

namespace zel::ui {

using GlFunction = void (*)();
using GlFunctionLookup = GlFunction (*)(const char* name);

// Main thread. Makes the OpenGL 3 functions the drawing code calls available, looked up through `lookup`
// while the editor's context is current. False when the driver lacks any of them; the editor then draws
// nothing.
bool loadGlFunctions(GlFunctionLookup lookup);

} // namespace zel::ui
