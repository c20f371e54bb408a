# The formula typesetter of the PDF export: MathJax from npm, pinned by package-lock.json,
# installed into the build tree when the lock file changes (nothing is fetched at run time).
# Its prebuilt components that turn TeX into SVG paths (no browser, the lite DOM) are copied,
# with their licence and the scripts that set them up, into the folder "mathjax" beside the
# core library (in the build tree and when installed), where PdfMathRenderer looks for
# vesko_mathjax.js and runs it with Node.js.
set(_mathjax_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/mathjax)
set(_mathjax_dir ${CMAKE_CURRENT_BINARY_DIR}/mathjax)
set(_mathjax_package ${_mathjax_dir}/node_modules/mathjax-full)
set(VESKO_MATHJAX_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/mathjax CACHE INTERNAL
    "The typesetter's folder in the build tree")
vesko_npm_install(NAME MathJax SOURCE_DIR ${_mathjax_source_dir} INSTALL_DIR ${_mathjax_dir}
    CHECK node_modules/mathjax-full/es5/core.js)

# The components are those vesko_mathjax.js loads, one quoted name a line: only the TeX input's
# base and the packages whose commands the preview's KaTeX also knows (the full set took twice
# as long to load, and every command is looked up through each package's tables).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_mathjax_source_dir}/vesko_mathjax.js)
file(STRINGS ${_mathjax_source_dir}/vesko_mathjax.js _mathjax_lines REGEX "^    '[a-zA-Z0-9/._-]+\\.js',$")
set(_mathjax_sources
    ${_mathjax_source_dir}/vesko_mathjax.js ${_mathjax_source_dir}/configure.js
    ${_mathjax_source_dir}/ready.js ${_mathjax_package}/LICENSE)
set(_mathjax_outputs
    ${VESKO_MATHJAX_DIR}/vesko_mathjax.js ${VESKO_MATHJAX_DIR}/configure.js
    ${VESKO_MATHJAX_DIR}/ready.js ${VESKO_MATHJAX_DIR}/LICENSE)
foreach(line ${_mathjax_lines})
    string(REGEX REPLACE "^    '(.*)',$" "\\1" component "${line}")
    if(NOT EXISTS ${_mathjax_package}/es5/${component})
        message(FATAL_ERROR "MathJax has no component \"${component}\"")
    endif()
    list(APPEND _mathjax_sources ${_mathjax_package}/es5/${component})
    list(APPEND _mathjax_outputs ${VESKO_MATHJAX_DIR}/es5/${component})
endforeach()
if(NOT _mathjax_lines)
    message(FATAL_ERROR "vesko_mathjax.js names no MathJax component")
endif()
set(_mathjax_copies)
foreach(source output IN ZIP_LISTS _mathjax_sources _mathjax_outputs)
    list(APPEND _mathjax_copies COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output})
endforeach()
add_custom_command(OUTPUT ${_mathjax_outputs}
    ${_mathjax_copies}
    DEPENDS ${_mathjax_sources}
    COMMENT "Copying the formula typesetter beside the core library")
add_custom_target(vesko_mathjax ALL DEPENDS ${_mathjax_outputs})
# Whatever links the renderer has the typesetter to run.
add_dependencies(vesko_core_pdf vesko_mathjax)
