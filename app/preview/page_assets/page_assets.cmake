# The preview page's third-party scripts, copied into app_preview's resources at build time so
# that nothing is fetched at run time:
# - KaTeX from npm, pinned by page_assets/package-lock.json and installed into the build tree
#   when the lock file changes;
# - highlight.js from the editor's installed package (same version and grammars), wrapped into
#   one browser script that defines window.hljs.
set(_page_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/page_assets)
set(_page_dir ${CMAKE_CURRENT_BINARY_DIR}/page_assets)
set(_katex_package ${_page_dir}/node_modules/katex)
vesko_npm_install(NAME KaTeX SOURCE_DIR ${_page_source_dir} INSTALL_DIR ${_page_dir}
    CHECK node_modules/katex/dist/katex.min.js)

# highlight.js: its CommonJS core and grammars, each run with a module object of its own.
get_property(_page_hljs_package GLOBAL PROPERTY VESKO_HIGHLIGHTJS_PACKAGE)
get_property(_page_hljs_grammars GLOBAL PROPERTY VESKO_HIGHLIGHTJS_GRAMMARS)
if(NOT _page_hljs_package OR NOT EXISTS ${_page_hljs_package}/lib/core.js)
    message(FATAL_ERROR "the preview page needs the editor's highlight.js package")
endif()
file(READ ${_page_hljs_package}/lib/core.js _page_hljs_core)
set(_page_bundle "/* highlight.js, BSD-3-Clause; see LICENSE beside this file. */\n")
string(APPEND _page_bundle
    "(function () {\nvar module = { exports: {} }; var exports = module.exports;\n"
    "${_page_hljs_core}\nwindow.hljs = module.exports;\n})();\n")
foreach(grammar ${_page_hljs_grammars})
    file(READ ${_page_hljs_package}/lib/languages/${grammar}.js _page_grammar)
    string(APPEND _page_bundle
        "(function () {\nvar module = { exports: {} }; var exports = module.exports;\n"
        "${_page_grammar}\nwindow.hljs.registerLanguage('${grammar}', module.exports);\n})();\n")
endforeach()
# Written through a scratch file so that an unchanged bundle keeps its time stamp.
file(WRITE ${_page_dir}/highlight.bundle.js.new "${_page_bundle}")
configure_file(${_page_dir}/highlight.bundle.js.new ${_page_dir}/highlight.bundle.js COPYONLY)

set(_page_entries
    "        <file alias=\"katex/katex.min.js\">${_katex_package}/dist/katex.min.js</file>\n"
    "        <file alias=\"katex/katex.min.css\">${_katex_package}/dist/katex.min.css</file>\n"
    "        <file alias=\"katex/LICENSE\">${_katex_package}/LICENSE</file>\n"
    "        <file alias=\"highlight/highlight.bundle.js\">${_page_dir}/highlight.bundle.js</file>\n"
    "        <file alias=\"highlight/LICENSE\">${_page_hljs_package}/LICENSE</file>\n")
# Only the WOFF2 faces: the page's engine reads them, and the style sheet lists them first.
file(GLOB _page_katex_fonts RELATIVE ${_katex_package}/dist/fonts ${_katex_package}/dist/fonts/*.woff2)
list(SORT _page_katex_fonts)
foreach(font ${_page_katex_fonts})
    list(APPEND _page_entries
        "        <file alias=\"katex/fonts/${font}\">${_katex_package}/dist/fonts/${font}</file>\n")
endforeach()
string(JOIN "" _page_entries ${_page_entries})
file(CONFIGURE OUTPUT ${_page_dir}/preview_page_vendor.qrc
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/assets/web-static\">\n${_page_entries}    </qresource>\n</RCC>\n"
     @ONLY)
target_sources(app_preview PRIVATE ${_page_dir}/preview_page_vendor.qrc)
