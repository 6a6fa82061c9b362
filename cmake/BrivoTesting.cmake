# brivo_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# One GoogleTest program per call. Natively every test case becomes a CTest test;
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

function(brivo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brivo_core ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  elseif(BRIVO_RUN_WINDOWS_TESTS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# Every <Name>Test.cpp in the calling folder becomes its own test program,
# linked with the shared test doubles of tests/support (when there are any).
function(brivo_add_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  string(SUBSTRING ${folder} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${folder} 1 -1 rest)
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    if(name IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    set(libs ${ARG_LIBS})
    if(TARGET brivo_test_support)
      list(APPEND libs brivo_test_support)
    endif()
    brivo_add_test(${first}${rest}_${name} SOURCES ${source} LIBS ${libs})
  endforeach()
endfunction()
