include(GoogleTest)

# Every test runs with a private home, config and documents folder so that it never
# touches the user's real files; QT_QPA_PLATFORM=offscreen keeps widget tests headless.
set(VESKO_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(VESKO_TEST_ENV
    "HOME=${VESKO_TEST_HOME}"
    "XDG_CONFIG_HOME=${VESKO_TEST_HOME}/config"
    "XDG_DATA_HOME=${VESKO_TEST_HOME}/data"
    "XDG_CACHE_HOME=${VESKO_TEST_HOME}/cache"
    "MIRT_DOCUMENTS_ROOT=${VESKO_TEST_HOME}/documents/MirtNote"
    "VESKO_CORE_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
    # Whatever services the build was configured with, tests reach none of them.
    "MIRT_ANALYTICS_ENDPOINT="
    "MIRT_UPDATE_BASE_URL="
    "MIRT_THEME_HOSTS="
    "MIRT_FONT_HOSTS="
    # No trusted update key beyond the build's unless a test hands one in.
    "VESKO_UPDATE_TEST_PUBLIC_KEY="
)

# vesko_shared_test_mains(out sources...)
# The sources with the shared test mains replaced by their objects, compiled once for all.
function(vesko_shared_test_mains out)
    set(result)
    foreach(source ${ARGN})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(path STREQUAL "${PROJECT_SOURCE_DIR}/tests/shell_services/gtest_qt_main.cpp")
            list(APPEND result $<TARGET_OBJECTS:vesko_gtest_qt_main>)
        elseif(path STREQUAL "${PROJECT_SOURCE_DIR}/tests/ui_kit/qtest_main.cpp")
            list(APPEND result $<TARGET_OBJECTS:vesko_qtest_main>)
        else()
            list(APPEND result ${source})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# vesko_add_gtest(NAME name SOURCES ... LIBS ... [ENV ...])
# A GoogleTest program; each TEST becomes its own CTest case.
function(vesko_add_gtest)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
    vesko_shared_test_mains(sources ${T_SOURCES})
    add_executable(${T_NAME} ${sources})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "${VESKO_TEST_ENV};${T_ENV}" TIMEOUT 120)
endfunction()

# vesko_add_qtest(NAME name SOURCES ... LIBS ... [ENV ...] [DISPLAY])
# A Qt Test program registered as one CTest case; DISPLAY runs it on the X server
# that test.sh starts (web views need one), otherwise it renders offscreen.
function(vesko_add_qtest)
    cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
    vesko_shared_test_mains(sources ${T_SOURCES})
    add_executable(${T_NAME} ${sources})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(env "${VESKO_TEST_ENV}")
    set(timeout 180)
    if(T_DISPLAY)
        list(REMOVE_ITEM env "QT_QPA_PLATFORM=offscreen")
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        set_tests_properties(${T_NAME} PROPERTIES LABELS display)
        # Each case starts a web engine of its own: a program that takes under a minute alone
        # takes over three on two cores shared with the rest of the suite.
        set(timeout 600)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env};${T_ENV}" TIMEOUT ${timeout})
endfunction()

# vesko_add_bench(NAME name SOURCES ... LIBS ...)
function(vesko_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vesko_use_qt_pch(target [CORE_ONLY])
# Precompiles the Qt and standard headers that nearly every application source includes;
# parsing them dominates the compile time of a Qt translation unit. CORE_ONLY for targets
# that see Qt Core alone.
function(vesko_use_qt_pch target)
    cmake_parse_arguments(P "CORE_ONLY" "" "" ${ARGN})
    set(headers
        <QObject> <QString> <QStringList> <QList> <QHash> <QVariant> <QByteArray> <QTimer>
        <functional> <memory> <optional> <vector> <string> <utility>)
    if(NOT P_CORE_ONLY)
        list(APPEND headers <QPointer> <QWidget> <QPainter> <QEvent> <qcoro/qcorotask.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vesko_targets_in(out dir)
# Every target declared in dir and the folders below it.
function(vesko_targets_in out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        vesko_targets_in(child_targets ${child})
        list(APPEND targets ${child_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vesko_check_moc_options()
# A header that moc reads first must be named by its full path: a relative one goes into moc's
# dependency file as a file that never exists, so every build would run moc again and relink.
function(vesko_check_moc_options)
    vesko_targets_in(targets ${PROJECT_SOURCE_DIR})
    foreach(target ${targets})
        get_target_property(options ${target} AUTOMOC_MOC_OPTIONS)
        if(NOT options)
            continue()
        endif()
        set(next_is_header OFF)
        foreach(option ${options})
            if(next_is_header AND NOT IS_ABSOLUTE "${option}")
                message(FATAL_ERROR "${target}: moc --include ${option} is not a full path; the "
                                    "project already gives moc Qt's configuration header")
            endif()
            set(next_is_header OFF)
            if(option STREQUAL "--include")
                set(next_is_header ON)
            endif()
        endforeach()
    endforeach()
endfunction()
