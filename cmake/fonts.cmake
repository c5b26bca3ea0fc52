# Placeholder until the editor's fonts are embedded.
add_library(zel_fonts INTERFACE)
set(ZEL_FONT_SOURCES "")
