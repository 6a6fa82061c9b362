# brivo_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# One GoogleTest program per call (GoogleMock only where LIBS names it). Natively, and in the native32 flavour (under its
# emulator), every test case becomes a CTest test; in the win64 flavour the whole
# program is one CTest test run under Wine (one Wine process per program instead of
# one per case); in the win32 flavour the program is only built, since 32-bit
# programs cannot run on the build machines.
if(BRIVO_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()

# Cross builds run their tests through an emulator when the toolchain names one:
# Windows programs under Wine, native 32-bit programs under QEMU (BRIVO_EMULATED).
set(BRIVO_RUN_WINDOWS_TESTS OFF)
set(BRIVO_EMULATED OFF)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  if(WIN32)
    set(BRIVO_RUN_WINDOWS_TESTS ON)
  else()
    set(BRIVO_EMULATED ON)
  endif()
endif()

# brivo_startable_program(<target>): lets other programs start the program <target>.
# In an emulated build the kernel cannot start it, so the program is built as
# <name>.i386 and <name> beside it is a script that starts it under the emulator.
# A packaged cross build (BRIVO_DEBIAN_ARCHITECTURE) keeps the names it installs; none
# of the tests it runs starts a program.
function(brivo_startable_program target)
  if(NOT BRIVO_EMULATED OR BRIVO_DEBIAN_ARCHITECTURE)
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}.i386)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/${name}
       CONTENT "#!/bin/sh\nexec ${emulator} \"$(dirname \"$0\")/${name}.i386\" \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set_target_properties(${target} PROPERTIES BRIVO_START_NAME ${name})
endfunction()

# brivo_program_path(<variable> <target>): a generator expression for the path that
# starts the program <target>: its file, or its emulator script in an emulated build.
function(brivo_program_path variable target)
  get_target_property(name ${target} BRIVO_START_NAME)
  if(name)
    set(${variable} "$<TARGET_FILE_DIR:${target}>/${name}" PARENT_SCOPE)
  else()
    set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()

# Under Wine every test of this build shares one prefix, and one virtual display (see
# scripts/wine-emulator.sh). Two fixture tests bracket the run: the first makes the prefix and
# starts Wine's server, display and services (so no test pays for it or holds CTest's output
# pipe through them), the last stops them. CTest runs them even when only a few tests are
# selected. Each test resets what it changes in the prefix; what two tests must not change at
# the same time is a resource lock (brivo_wine_lock).
if(BRIVO_BUILD_TESTS AND BRIVO_RUN_WINDOWS_TESTS)
  set(BRIVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME Wine.StartsServer COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME Wine.StopsServer COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(Wine.StartsServer PROPERTIES FIXTURES_SETUP Wine TIMEOUT 300
                       ENVIRONMENT BRIVO_WINEPREFIX=${BRIVO_WINEPREFIX})
  set_tests_properties(Wine.StopsServer PROPERTIES FIXTURES_CLEANUP Wine TIMEOUT 120
                       ENVIRONMENT BRIVO_WINEPREFIX=${BRIVO_WINEPREFIX})
endif()

# Gives a test that runs under Wine the build's prefix and its place between the fixtures.
function(brivo_use_wine test)
  if(BRIVO_RUN_WINDOWS_TESTS)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT BRIVO_WINEPREFIX=${BRIVO_WINEPREFIX})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED Wine)
  endif()
endfunction()

# brivo_wine_lock(<test> <resource>...): the test holds the resources while it runs under Wine,
# so that CTest never runs it beside another test holding one of them:
#   BrivoRegistration  the filter's class keys and mapper record, written by whatever registers
#                      the library (or a test program standing in for it) in the shared prefix;
#   WineDisplay        the display's keyboard focus: tests that show windows, and the installer
#                      test, which answers its message boxes with key presses.
function(brivo_wine_lock test)
  if(BRIVO_RUN_WINDOWS_TESTS)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${ARGN})
  endif()
endfunction()

# Test code is most of the build's compile time and its run time is a few seconds: it is
# compiled without optimisation (about half the time of -O1), and GoogleTest's headers are
# parsed once per build, into a precompiled header that every test program uses. The
# product code the tests link keeps the build's own level.
function(brivo_test_compile_options target)
  target_link_libraries(${target} PRIVATE corvane_core GTest::gtest)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O0>)
  # A build whose programs carry their installed run paths from the start gives its test
  # programs the build tree's platform runtime instead.
  if(CMAKE_BUILD_WITH_INSTALL_RPATH AND TARGET corvane_platform)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH ${CMAKE_BINARY_DIR}/platform)
  endif()
endfunction()

function(brivo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  brivo_test_compile_options(${name})
  # The first test program compiles the header; the others reuse it.
  get_property(header_owner GLOBAL PROPERTY BRIVO_TEST_HEADER_OWNER)
  if(header_owner)
    target_precompile_headers(${name} REUSE_FROM ${header_owner})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY BRIVO_TEST_HEADER_OWNER ${name})
  endif()
  if(NOT CMAKE_CROSSCOMPILING OR BRIVO_EMULATED)
    # Each case is labelled with its program, so that a build of only some programs can
    # run their cases alone (ctest -L).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS ${name})
  elseif(BRIVO_RUN_WINDOWS_TESTS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    brivo_use_wine(${name})
  endif()
endfunction()

# The name of the calling folder's test program: tests/plugin gives PluginTests.
function(brivo_folder_test_name out)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(SUBSTRING ${folder} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${folder} 1 -1 rest)
  set(${out} ${first}${rest}Tests PARENT_SCOPE)
endfunction()

# Every <Name>Test.cpp in the calling folder (but those in EXCLUDE) goes into the
# folder's one test program, linked with the shared test doubles of tests/support
# (when there are any). One program per folder links once, and starts once under Wine.
function(brivo_add_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(sources)
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    if(NOT name IN_LIST ARG_EXCLUDE)
      list(APPEND sources ${source})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(libs ${ARG_LIBS})
  if(TARGET corvane_test_support)
    list(APPEND libs corvane_test_support)
  endif()
  brivo_folder_test_name(program)
  brivo_add_test(${program} SOURCES ${sources} LIBS ${libs})
endfunction()
