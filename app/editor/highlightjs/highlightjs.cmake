# The source-code highlighter that colours fenced code: highlight.js from npm, pinned by
# package-lock.json, installed into the build tree when the lock file changes (nothing is
# fetched at run time) and compiled into app_editor's resources with its licence. Only the
# core and the grammars of the editor's language table go in; code_block_languages.cpp names
# the same 35 grammars.
set(_hljs_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/highlightjs)
set(_hljs_dir ${CMAKE_CURRENT_BINARY_DIR}/highlightjs)
set(_hljs_package ${_hljs_dir}/node_modules/highlight.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_hljs_source_dir}/package.json ${_hljs_source_dir}/package-lock.json)

file(SHA256 ${_hljs_source_dir}/package-lock.json _hljs_lock_hash)
set(_hljs_installed "")
if(EXISTS ${_hljs_dir}/installed.stamp)
    file(READ ${_hljs_dir}/installed.stamp _hljs_installed)
endif()
if(NOT _hljs_installed STREQUAL _hljs_lock_hash OR NOT EXISTS ${_hljs_package}/lib/core.js)
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
        message(FATAL_ERROR "npm is needed to install the code highlighter "
                            "(scripts/install-deps.sh installs it)")
    endif()
    configure_file(${_hljs_source_dir}/package.json ${_hljs_dir}/package.json COPYONLY)
    configure_file(${_hljs_source_dir}/package-lock.json ${_hljs_dir}/package-lock.json COPYONLY)
    message(STATUS "Installing highlight.js from the npm registry into ${_hljs_dir}")
    execute_process(
        COMMAND ${NPM_EXECUTABLE} ci --ignore-scripts --no-audit --no-fund --prefer-offline
        WORKING_DIRECTORY ${_hljs_dir}
        RESULT_VARIABLE _hljs_result
        OUTPUT_QUIET
        ERROR_VARIABLE _hljs_error)
    if(NOT _hljs_result EQUAL 0 OR NOT EXISTS ${_hljs_package}/lib/core.js)
        message(FATAL_ERROR "npm ci for highlight.js failed:\n${_hljs_error}")
    endif()
    file(WRITE ${_hljs_dir}/installed.stamp ${_hljs_lock_hash})
endif()

set(VESKO_HIGHLIGHTJS_GRAMMARS
    bash shell basic cmake cpp css diff dockerfile dos go graphql ini java javascript json lua
    makefile matlab nginx pgsql php plaintext powershell protobuf python r rust scss sql latex
    typescript vbscript xml yaml markdown)
set(_hljs_entries
    "        <file alias=\"LICENSE\">${_hljs_package}/LICENSE</file>\n"
    "        <file alias=\"core.js\">${_hljs_package}/lib/core.js</file>\n"
    "        <file alias=\"prelude.js\">${_hljs_source_dir}/prelude.js</file>\n")
foreach(grammar ${VESKO_HIGHLIGHTJS_GRAMMARS})
    if(NOT EXISTS ${_hljs_package}/lib/languages/${grammar}.js)
        message(FATAL_ERROR "highlight.js has no grammar \"${grammar}\"")
    endif()
    list(APPEND _hljs_entries
        "        <file alias=\"languages/${grammar}.js\">${_hljs_package}/lib/languages/${grammar}.js</file>\n")
endforeach()
string(JOIN "" _hljs_entries ${_hljs_entries})
file(CONFIGURE OUTPUT ${_hljs_dir}/highlightjs.qrc
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/highlightjs\">\n${_hljs_entries}    </qresource>\n</RCC>\n"
     @ONLY)
target_sources(app_editor PRIVATE ${_hljs_dir}/highlightjs.qrc)
# The preview page colours code with the same installed package and grammars.
set_property(GLOBAL PROPERTY VESKO_HIGHLIGHTJS_PACKAGE ${_hljs_package})
set_property(GLOBAL PROPERTY VESKO_HIGHLIGHTJS_GRAMMARS ${VESKO_HIGHLIGHTJS_GRAMMARS})
