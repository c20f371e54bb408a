# cmake -DAPP_DIR=<app folder> -DLAYERS=<layer;layer;...> -P check_layer_includes.cmake
# Fails when a file of a layer folder includes a header of a folder that comes after it in
# LAYERS (the order of VESKO_APP_LAYERS): lower folders never include higher ones.
if(NOT APP_DIR OR NOT LAYERS)
    message(FATAL_ERROR "usage: cmake -DAPP_DIR=... -DLAYERS=a;b;c -P check_layer_includes.cmake")
endif()

set(violations "")
list(LENGTH LAYERS count)
foreach(layer ${LAYERS})
    list(FIND LAYERS ${layer} rank)
    file(GLOB_RECURSE files ${APP_DIR}/${layer}/*.h ${APP_DIR}/${layer}/*.cpp)
    foreach(file ${files})
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
            list(FIND LAYERS ${target} target_rank)
            if(target_rank GREATER rank)
                file(RELATIVE_PATH shown ${APP_DIR} ${file})
                string(STRIP "${line}" line)
                string(APPEND violations "  app/${shown}: ${line} (${layer} is below ${target})\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes from a lower folder to a higher one:\n${violations}"
                        "Reach higher folders through the command bus, a holder both can see or "
                        "a links object that shell fills in (docs/architecture.md).")
endif()
message(STATUS "No folder of ${count} includes a higher one")
