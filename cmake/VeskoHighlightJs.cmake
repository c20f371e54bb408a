# The source-code highlighter that colours fenced code in the editor, the preview page and the
# PDF typesetter: highlight.js from npm, pinned by app/editor/highlightjs/package-lock.json and
# installed into the build tree when the lock file changes (nothing is fetched at run time).
# Sets VESKO_HIGHLIGHTJS_PACKAGE (the installed package), VESKO_HIGHLIGHTJS_PRELUDE (the script
# that mends Qt's JavaScript engine before the highlighter runs in it) and
# VESKO_HIGHLIGHTJS_GRAMMARS (the grammars every user takes; code_block_languages.cpp names the
# same ones).
set(_hljs_source_dir ${PROJECT_SOURCE_DIR}/app/editor/highlightjs)
set(_hljs_dir ${PROJECT_BINARY_DIR}/highlightjs)
set(VESKO_HIGHLIGHTJS_PACKAGE ${_hljs_dir}/node_modules/highlight.js)
set(VESKO_HIGHLIGHTJS_PRELUDE ${_hljs_source_dir}/prelude.js)
vesko_npm_install(NAME highlight.js SOURCE_DIR ${_hljs_source_dir} INSTALL_DIR ${_hljs_dir}
    CHECK node_modules/highlight.js/lib/core.js)

set(VESKO_HIGHLIGHTJS_GRAMMARS
    bash shell basic cmake cpp css diff dockerfile dos go graphql ini java javascript json lua
    makefile matlab nginx pgsql php plaintext powershell protobuf python r rust scss sql latex
    typescript vbscript xml yaml markdown)
foreach(grammar ${VESKO_HIGHLIGHTJS_GRAMMARS})
    if(NOT EXISTS ${VESKO_HIGHLIGHTJS_PACKAGE}/lib/languages/${grammar}.js)
        message(FATAL_ERROR "highlight.js has no grammar \"${grammar}\"")
    endif()
endforeach()

string(JOIN "\n" _hljs_grammar_lines ${VESKO_HIGHLIGHTJS_GRAMMARS})
file(CONFIGURE OUTPUT ${_hljs_dir}/grammars.txt CONTENT "${_hljs_grammar_lines}\n" @ONLY)

# vesko_highlightjs_resources(target qrc_name prefix)
# Compiles the highlighter's core, the prelude, the token walk (token_runs.js), every grammar,
# their names one a line (grammars.txt) and the licence into `target`'s resources under
# `prefix`; the code reads them after Q_INIT_RESOURCE(qrc_name).
function(vesko_highlightjs_resources target qrc_name prefix)
    set(entries
        "        <file alias=\"LICENSE\">${VESKO_HIGHLIGHTJS_PACKAGE}/LICENSE</file>\n"
        "        <file alias=\"core.js\">${VESKO_HIGHLIGHTJS_PACKAGE}/lib/core.js</file>\n"
        "        <file alias=\"prelude.js\">${VESKO_HIGHLIGHTJS_PRELUDE}</file>\n"
        "        <file alias=\"token_runs.js\">${PROJECT_SOURCE_DIR}/app/editor/highlightjs/token_runs.js</file>\n"
        "        <file alias=\"grammars.txt\">${PROJECT_BINARY_DIR}/highlightjs/grammars.txt</file>\n")
    foreach(grammar ${VESKO_HIGHLIGHTJS_GRAMMARS})
        list(APPEND entries
            "        <file alias=\"languages/${grammar}.js\">${VESKO_HIGHLIGHTJS_PACKAGE}/lib/languages/${grammar}.js</file>\n")
    endforeach()
    string(JOIN "" entries ${entries})
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${qrc_name}.qrc)
    file(CONFIGURE OUTPUT ${qrc}
         CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"${prefix}\">\n${entries}    </qresource>\n</RCC>\n"
         @ONLY)
    target_sources(${target} PRIVATE ${qrc})
endfunction()
