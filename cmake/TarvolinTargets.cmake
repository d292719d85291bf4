# Helpers that keep the layers apart: core tests link only the Qt-free core and the platform
# adapters; window tests link the window library as well.
include(GoogleTest)

# The Qt headers most windows and window tests include: parsing them is most of the time a window
# source takes to compile, so each build parses them once.
set(TARVOLIN_QT_PCH <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter>
    <QPushButton> <QSlider> <QString> <QTableView> <QTimer> <QVBoxLayout> <QWidget>)

# tarvolin_pch_warnings(<target>): for targets built with the precompiled headers. GCC 12 loses
# track of which code in a precompiled header is the standard library's and then reports its own
# false array-bounds and string-overread warnings about std::string inside it; the address
# sanitizer builds still catch real out-of-bounds accesses.
function(tarvolin_pch_warnings target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread
            -Wno-stringop-overflow)
    endif()
endfunction()

# Headers nearly every test file includes.
set(TARVOLIN_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <array> <atomic> <chrono> <cstdint>
    <filesystem> <fstream> <functional> <memory> <sstream> <string> <thread> <vector>)

# tarvolin_reuse_test_pch(<target> <core|ui>): lets a test program use the precompiled headers of
# its kind of test (window tests add the Qt headers). They belong to a small object library of
# their own, so one test program that fails to compile never holds up the others.
function(tarvolin_reuse_test_pch target kind)
    set(holder tarvolin_${kind}_test_pch)
    if(NOT TARGET ${holder})
        set(source ${CMAKE_BINARY_DIR}/${holder}.cpp)
        if(NOT EXISTS ${source})
            file(WRITE ${source} "// Carries the precompiled headers the test programs reuse.\n")
        endif()
        add_library(${holder} OBJECT ${source})
        tarvolin_test_usage(${holder} ${kind})
        if(kind STREQUAL "ui")
            target_precompile_headers(${holder} PRIVATE ${TARVOLIN_TEST_PCH} ${TARVOLIN_QT_PCH})
        else()
            target_precompile_headers(${holder} PRIVATE ${TARVOLIN_TEST_PCH})
        endif()
        tarvolin_pch_warnings(${holder})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    tarvolin_pch_warnings(${target})
endfunction()

# What a test program of a kind compiles and links with; the precompiled headers' holder gets the
# same, so their compile flags match.
function(tarvolin_test_usage target kind)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(kind STREQUAL "ui")
        # Qt Test delivers keys and clicks as the window system does, shortcuts included.
        find_package(Qt6 REQUIRED COMPONENTS Test)
        target_link_libraries(${target} PRIVATE tarvolin_ui tarvolin_cli tarvolin_platform tarvolin_core Qt6::Test GTest::gtest GTest::gmock GTest::gtest_main)
        # The source tree as a definition: a second ENVIRONMENT entry would not survive the list
        # splitting of the discovered tests' properties.
        target_compile_definitions(${target} PRIVATE TARVOLIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    else()
        target_link_libraries(${target} PRIVATE tarvolin_cli tarvolin_platform tarvolin_core GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
endfunction()

# tarvolin_add_core_test(<name> [LOCK <resource>] [SOURCES] <sources...>): a GoogleTest program
# run under every preset, including the sanitizer builds. Its tests carry the lock of a resource
# they must not share with other tests running at the same time.
function(tarvolin_add_core_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOCK" "SOURCES")
    add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
    tarvolin_test_usage(${name} core)
    tarvolin_reuse_test_pch(${name} core)
    set(lock "")
    if(arg_LOCK)
        set(lock RESOURCE_LOCK ${arg_LOCK})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS core TIMEOUT 300
        ${lock} ENVIRONMENT "TARVOLIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tarvolin_add_ui_test(<name> [LOCK <resource>] [SOURCES] <sources...>): a GoogleTest program for
# windows, run on Qt's offscreen platform.
function(tarvolin_add_ui_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOCK" "SOURCES")
    add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
    tarvolin_test_usage(${name} ui)
    tarvolin_reuse_test_pch(${name} ui)
    set(lock "")
    if(arg_LOCK)
        set(lock RESOURCE_LOCK ${arg_LOCK})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ui
        ${lock} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# tarvolin_add_bench(<name> <sources...>): a Google Benchmark program under bench/.
function(tarvolin_add_bench name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvolin_platform tarvolin_core benchmark::benchmark benchmark::benchmark_main)
endfunction()

# tarvolin_subsystem_sources(): called from a src/<subsystem>/ folder. Its engine-side sources
# (*.cpp there) go into the Qt-free core, its windows (windows/*.cpp|h) into the window library.
function(tarvolin_subsystem_sources)
    file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    target_sources(tarvolin_core PRIVATE ${core_sources})
    if(TARGET tarvolin_ui)
        file(GLOB window_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.h)
        target_sources(tarvolin_ui PRIVATE ${window_sources})
    endif()
endfunction()
