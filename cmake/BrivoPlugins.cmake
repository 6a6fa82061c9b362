# The Linux plug-in formats (lv2/, ladspa/) share one shape: a shared object that links
# the effect alone, lets only its format's descriptor function out, and lies in the
# build tree where it is installed, so that the format's search path pointed at
# <build>/lib/<format> finds it.

# brivo_linux_plugin(<target> FORMAT <name> HEADER <header> PACKAGE <Debian package>
#                    FOLDER <folder> SOURCES <files...>)
#
# Builds <target> as <build>/lib/<folder>/corvane.so and installs it to lib/<folder>
# as the install component <name> in lower case. Makes nothing on Windows, in cross
# builds that are not packaged, or when <header> is not found (then it warns and
# names the Debian package that has it); the caller asks if(TARGET <target>) before
# adding to it. The folder that holds <header> is kept in <NAME>_INCLUDE_DIR for the
# format's tests.
function(brivo_linux_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORMAT;HEADER;PACKAGE;FOLDER" "SOURCES")
  if(WIN32 OR (CMAKE_CROSSCOMPILING AND NOT BRIVO_DEBIAN_ARCHITECTURE))
    return()
  endif()
  set(include_dir ${arg_FORMAT}_INCLUDE_DIR)
  find_path(${include_dir} ${arg_HEADER})
  if(NOT ${include_dir})
    message(WARNING "${arg_HEADER} not found (Debian ${arg_PACKAGE}): the ${arg_FORMAT} plug-in is not built")
    return()
  endif()
  string(TOLOWER ${arg_FORMAT} component)

  add_library(${target} MODULE ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${${include_dir}})
  target_link_libraries(${target} PRIVATE corvane_effect)
  # Only the descriptor function leaves the shared object: nothing of the effect (nor
  # of the static libraries it links) can clash with another plug-in in the same host.
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME corvane PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/${arg_FOLDER}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  install(TARGETS ${target} LIBRARY DESTINATION lib/${arg_FOLDER} COMPONENT ${component})
endfunction()
