# Third-party scripts come from the npm registry at configure time, pinned by a lock file and
# installed into the build tree again only when that lock file changes; nothing is fetched when
# the program runs.
#
#   vesko_npm_install(NAME <what, for messages> SOURCE_DIR <folder with package.json and
#                     package-lock.json> INSTALL_DIR <build folder> CHECK <a file the install
#                     must leave, relative to INSTALL_DIR>)
function(vesko_npm_install)
    cmake_parse_arguments(ARG "" "NAME;SOURCE_DIR;INSTALL_DIR;CHECK" "" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${ARG_SOURCE_DIR}/package.json ${ARG_SOURCE_DIR}/package-lock.json)
    file(SHA256 ${ARG_SOURCE_DIR}/package-lock.json lock_hash)
    set(installed "")
    if(EXISTS ${ARG_INSTALL_DIR}/installed.stamp)
        file(READ ${ARG_INSTALL_DIR}/installed.stamp installed)
    endif()
    if(installed STREQUAL lock_hash AND EXISTS ${ARG_INSTALL_DIR}/${ARG_CHECK})
        return()
    endif()
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
        message(FATAL_ERROR "npm is needed to install ${ARG_NAME} "
                            "(scripts/install-deps.sh installs it)")
    endif()
    configure_file(${ARG_SOURCE_DIR}/package.json ${ARG_INSTALL_DIR}/package.json COPYONLY)
    configure_file(${ARG_SOURCE_DIR}/package-lock.json ${ARG_INSTALL_DIR}/package-lock.json COPYONLY)
    message(STATUS "Installing ${ARG_NAME} from the npm registry into ${ARG_INSTALL_DIR}")
    execute_process(
        COMMAND ${NPM_EXECUTABLE} ci --ignore-scripts --no-audit --no-fund --prefer-offline
        WORKING_DIRECTORY ${ARG_INSTALL_DIR}
        RESULT_VARIABLE result
        OUTPUT_QUIET
        ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT EXISTS ${ARG_INSTALL_DIR}/${ARG_CHECK})
        message(FATAL_ERROR "npm ci for ${ARG_NAME} failed:\n${error}")
    endif()
    file(WRITE ${ARG_INSTALL_DIR}/installed.stamp ${lock_hash})
endfunction()
