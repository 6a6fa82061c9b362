# Toolchain for the win32 flavour: 32-bit Windows binaries built with mingw-w64.
# No emulator: 32-bit programs cannot run on the build machines, so the test
# programs of this flavour are compiled and linked only.
set(BRIVO_MINGW_TRIPLE i686-w64-mingw32)
set(BRIVO_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
