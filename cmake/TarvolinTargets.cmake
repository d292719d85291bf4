# Helpers that keep the layers apart: core tests link only the Qt-free core and the platform
# adapters; window tests link the window library as well.
include(GoogleTest)

# tarvolin_add_core_test(<name> <sources...>): a GoogleTest program run under every preset,
# including the sanitizer builds.
function(tarvolin_add_core_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvolin_cli tarvolin_platform tarvolin_core GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # Tests that play into and record from the one test sound server must not overlap.
    set(lock "")
    if(name MATCHES "soundserver")
        set(lock RESOURCE_LOCK sound_server)
    elseif(name MATCHES "dmx_network")
        set(lock RESOURCE_LOCK dmx_network_ports)
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS core TIMEOUT 300
        ${lock} ENVIRONMENT "TARVOLIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tarvolin_add_ui_test(<name> <sources...>): a GoogleTest program for windows, run on Qt's
# offscreen platform.
function(tarvolin_add_ui_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tarvolin_ui tarvolin_platform tarvolin_core GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ui
        ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    # The source tree as a definition: a second ENVIRONMENT entry would not survive the list
    # splitting of the discovered tests' properties.
    target_compile_definitions(${name} PRIVATE TARVOLIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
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
