# The editor's code highlighter: the highlight.js that cmake/VeskoHighlightJs.cmake installed,
# compiled into app_editor's resources with its licence (":/highlightjs/…").
vesko_highlightjs_resources(app_editor highlightjs /highlightjs)
# The preview page colours code with the same installed package and grammars.
set_property(GLOBAL PROPERTY VESKO_HIGHLIGHTJS_PACKAGE ${VESKO_HIGHLIGHTJS_PACKAGE})
set_property(GLOBAL PROPERTY VESKO_HIGHLIGHTJS_GRAMMARS ${VESKO_HIGHLIGHTJS_GRAMMARS})
