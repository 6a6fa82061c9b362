# Toolchain for the win64 flavour: 64-bit Windows binaries built with mingw-w64.
# Test programs run under Wine through scripts/wine-emulator.sh, which keeps one
# Wine prefix per build directory (<build>/wineprefix).
set(BRIVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(BRIVO_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

get_filename_component(brivo_source_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${brivo_source_root}/scripts/wine-emulator.sh)
unset(brivo_source_root)
