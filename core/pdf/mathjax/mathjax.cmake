# The formula typesetter of the PDF export: MathJax from npm, pinned by package-lock.json,
# installed into the build tree when the lock file changes (nothing is fetched at run time).
# Its prebuilt components that turn TeX into SVG paths (no browser, the lite DOM) go into the
# resources of the typesetter program vesko_mathjax with their licence, beside the scripts that
# set them up. The program sits beside the core library (in the build tree and when installed),
# where PdfMathRenderer looks for it.
set(_mathjax_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/mathjax)
set(_mathjax_dir ${CMAKE_CURRENT_BINARY_DIR}/mathjax)
set(_mathjax_package ${_mathjax_dir}/node_modules/mathjax-full)
vesko_npm_install(NAME MathJax SOURCE_DIR ${_mathjax_source_dir} INSTALL_DIR ${_mathjax_dir}
    CHECK node_modules/mathjax-full/es5/core.js)

# Loaded in this order by pdf_math_renderer.cpp: the TeX input with only the packages whose
# commands the preview's KaTeX also knows (the full set took twice as long to load, and every
# command is looked up through each package's tables); enclose is loaded for cancel's sake only.
# Each extension comes after those it builds on (newcommand before mathtools, enclose before cancel).
set(_mathjax_components
    startup.js core.js adaptors/liteDOM.js input/tex-base.js
    input/tex/extensions/ams.js input/tex/extensions/newcommand.js
    input/tex/extensions/boldsymbol.js input/tex/extensions/braket.js
    input/tex/extensions/enclose.js input/tex/extensions/cancel.js
    input/tex/extensions/color.js input/tex/extensions/extpfeil.js
    input/tex/extensions/html.js input/tex/extensions/mathtools.js
    input/tex/extensions/verb.js input/tex/extensions/textmacros.js
    output/svg.js output/svg/fonts/tex.js)
set(_mathjax_entries
    "        <file alias=\"LICENSE\">${_mathjax_package}/LICENSE</file>\n"
    "        <file alias=\"configure.js\">${_mathjax_source_dir}/configure.js</file>\n"
    "        <file alias=\"ready.js\">${_mathjax_source_dir}/ready.js</file>\n")
foreach(component ${_mathjax_components})
    if(NOT EXISTS ${_mathjax_package}/es5/${component})
        message(FATAL_ERROR "MathJax has no component \"${component}\"")
    endif()
    list(APPEND _mathjax_entries
        "        <file alias=\"es5/${component}\">${_mathjax_package}/es5/${component}</file>\n")
endforeach()
string(JOIN "" _mathjax_entries ${_mathjax_entries})
file(CONFIGURE OUTPUT ${_mathjax_dir}/pdf_mathjax.qrc
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/pdf_mathjax\">\n${_mathjax_entries}    </qresource>\n</RCC>\n"
     @ONLY)
add_executable(vesko_mathjax ${_mathjax_source_dir}/vesko_mathjax.cpp ${_mathjax_dir}/pdf_mathjax.qrc)
set_target_properties(vesko_mathjax PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
target_include_directories(vesko_mathjax PRIVATE ${PROJECT_SOURCE_DIR}/core)
target_link_libraries(vesko_mathjax PRIVATE Qt6::Core Qt6::Qml)
# Whatever links the renderer has the program to run.
add_dependencies(vesko_core_pdf vesko_mathjax)
