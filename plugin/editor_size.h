#pragma once
#include "plugin/plugin_types.h"

namespace zel {

// The largest editor side in device pixels: far beyond any screen, and the most a GL implementation is
// required to draw into.
inline constexpr int kMaxEditorPixels = 16384;

// A logical editor size held to the editor's rules at a zoom: each side at least the minimum and at most
// `maxPixels` device pixels. Where the two disagree the maximum wins, so a window is never too large to draw.
// Sides that are not numbers take the minimum.
EditorSize fitEditorSize(EditorSize size, EditorSize minimum, double zoom, int maxPixels = kMaxEditorPixels);

} // namespace zel
