# cmake -DSOURCE_DIR=<project> -P cmake/CheckLayers.cmake
#
# Fails when a product folder includes a header of a folder that is not below it.
# Each line of the table is a folder and the folders it may include besides itself;
# a folder is listed after everything it may use.
#
# Why the less obvious edges exist:
#   panel -> effect: the panel names the parameters its controls drive by the
#     parameter table's indices (effect/ParamTable.h), not by numbers of its own,
#     and takes each slider's range from the table's row.
#   dpf: the VST3 and CLAP plug-ins, one folder because DPF builds both formats from
#     one plug-in class; like lv2 and ladspa it stands on the effect alone (DPF's own
#     headers are the installed package's, included with <>).
cmake_policy(SET CMP0057 NEW)
set(layers
  "base: platform"
  "effect: platform"
  "resources: platform"
  "automation: platform base effect"
  "panel: platform base effect resources"
  "plugin: platform base effect automation panel resources"
  "setup: platform resources"
  "host: platform base effect automation resources"
  "lv2: platform effect"
  "ladspa: platform effect"
  "dpf: platform effect"
)

set(failures "")
foreach(layer IN LISTS layers)
  string(REGEX REPLACE ":.*" "" folder "${layer}")
  string(REGEX REPLACE "^[^:]*: *" "" allowed "${layer}")
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" used "${line}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(APPEND failures "\n  ${name}: ${line} (${folder} may include only ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that reach up or across the layers:${failures}")
endif()
