# cmake -DSOURCE_DIR=<checkout> -P check_named_classes.cmake [-DDOCS=<file;file>]
# The architecture map and the folder READMEs name types in backticks: a span that is a
# capitalised identifier, optionally after a namespace and before a member, template arguments
# or a call (`CodeField`, `editor::JsTextBridge`, `CoreLibApi::noteList`, `Provider<T>`). Each
# such type must be defined (a class, struct or enum with a body or a base list, an alias, or a
# capitalised namespace of free functions) somewhere in the sources, so the text cannot keep
# naming a class that is gone; a forward declaration is not enough. Qt's own names (Q or Qt and
# a capital) and the names below, which are not types, are not looked up.

cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout> [-DDOCS=a.md;b.md] -P check_named_classes.cmake")
endif()
# Names written like types that are not types: the application library target.
set(not_types App)

if(NOT DOCS)
    file(GLOB readmes ${SOURCE_DIR}/app/*/README.md ${SOURCE_DIR}/app/*/*/README.md
                       ${SOURCE_DIR}/tests/*/README.md)
    set(DOCS ${SOURCE_DIR}/docs/architecture.md ${readmes})
endif()

set(defined "")
file(GLOB_RECURSE sources
    ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp
    ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/host/*.h ${SOURCE_DIR}/host/*.cpp
    ${SOURCE_DIR}/wire/*.h ${SOURCE_DIR}/wire/*.cpp)
set(decl "(class|struct|enum class|enum struct|enum)[ \t\n]+([A-Z][A-Z0-9_]*_EXPORT[ \t\n]+)?[A-Za-z_][A-Za-z0-9_]*[ \t\n]*(final[ \t\n]*)?[:{]")
foreach(file ${sources})
    file(READ ${file} text)
    string(REGEX MATCHALL "${decl}" found "${text}")
    foreach(match ${found})
        string(REGEX REPLACE "^(class|struct|enum class|enum struct|enum)[ \t\n]+([A-Z][A-Z0-9_]*_EXPORT[ \t\n]+)?([A-Za-z_][A-Za-z0-9_]*).*" "\\3" name "${match}")
        list(APPEND defined ${name})
    endforeach()
    # Groups of free functions (a capitalised namespace) and aliases are named like types too.
    string(REGEX MATCHALL "(namespace[ \t]+([a-z_]+::)*[A-Z][A-Za-z0-9_]*[ \t\n]*{|using[ \t]+[A-Z][A-Za-z0-9_]*[ \t]*=)" found "${text}")
    foreach(match ${found})
        string(REGEX REPLACE "^(namespace[ \t]+([a-z_]+::)*|using[ \t]+)([A-Z][A-Za-z0-9_]*).*" "\\3" name "${match}")
        list(APPEND defined ${name})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES defined)

set(missing "")
set(checked 0)
set(span "^([a-z_]+::)*([A-Z][A-Za-z0-9]*)(::[A-Za-z_][A-Za-z0-9_]*)*(<[^>]*>)?(\\([^)]*\\))?$")
foreach(doc ${DOCS})
    file(READ ${doc} text)
    string(REGEX MATCHALL "`[^`\n]+`" spans "${text}")
    foreach(quoted ${spans})
        string(REGEX REPLACE "^`(.*)`$" "\\1" inner "${quoted}")
        if(NOT inner MATCHES "${span}")
            continue()
        endif()
        set(name ${CMAKE_MATCH_2})
        if(name MATCHES "^Qt?[A-Z]" OR name IN_LIST not_types)
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        if(NOT name IN_LIST defined)
            file(RELATIVE_PATH shown ${SOURCE_DIR} ${doc})
            string(APPEND missing "  ${shown}: `${inner}`\n")
        endif()
    endforeach()
endforeach()

if(missing)
    message(FATAL_ERROR "Named in backticks but defined nowhere in app/, core/, tests/, host/ or wire/:\n${missing}"
                        "Name the class that exists, or drop the name from the text.")
endif()
message(STATUS "${checked} names of types in the map and the READMEs are all defined")
