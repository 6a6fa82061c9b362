# brivo_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# One GoogleTest program per call (GoogleMock only where LIBS names it). Natively every test case becomes a CTest test;
# in the win64 flavour the whole program is one CTest test run under Wine (one
# Wine process per program instead of one per case); in the win32 flavour the
# program is only built, since 32-bit programs cannot run on the build machines.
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

set(BRIVO_RUN_WINDOWS_TESTS OFF)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(BRIVO_RUN_WINDOWS_TESTS ON)
endif()

# Under Wine every test program of this build shares one prefix. Two fixture tests bracket
# the run: the first makes the prefix and starts Wine's server and services (so no test pays
# for it or holds CTest's output pipe through them), the last stops them. CTest runs them
# even when only a few tests are selected.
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

function(brivo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brivo_core ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Test code is most of the build's compile time and gains nothing from -O2; -O1 compiles
  # it about a third faster. The product code it tests keeps the build's own level.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  elseif(BRIVO_RUN_WINDOWS_TESTS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    brivo_use_wine(${name})
  endif()
endfunction()

# The name of the calling folder's test program: tests/filter gives FilterTests.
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
  if(TARGET brivo_test_support)
    list(APPEND libs brivo_test_support)
  endif()
  brivo_folder_test_name(program)
  brivo_add_test(${program} SOURCES ${sources} LIBS ${libs})
endfunction()
