# Checks at configure time and on every build that no product folder includes a
# header of a layer above it or beside it (the table is in cmake/CheckLayers.cmake).
set(SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
add_custom_target(corvane_check_layers ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking the includes between layers" VERBATIM)
