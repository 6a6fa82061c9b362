# Toolchain for the win32 flavour: 32-bit Windows binaries built with mingw-w64.
# No emulator: 32-bit programs cannot run on the build machines, so the test
# programs of this flavour are compiled and linked only (the native32 flavour runs
# the same arithmetic under an emulator).
set(BRIVO_MINGW_TRIPLE i686-w64-mingw32)
set(BRIVO_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# SSE2 arithmetic, as the 64-bit flavours compute (see i686-float.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/i686-float.cmake)
# CMake reads a toolchain file more than once: append the flags only once.
if(NOT CMAKE_CXX_FLAGS_INIT MATCHES "-mfpmath=sse")
  string(APPEND CMAKE_C_FLAGS_INIT " ${BRIVO_I686_FLOAT_FLAGS}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " ${BRIVO_I686_FLOAT_FLAGS}")
endif()

# Libraries export their stdcall entry points under plain names from a .def file
# (made from plugin/Brivo.exports); the linker resolves each to its Name@N symbol, and
# says so quietly.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--enable-stdcall-fixup")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,--enable-stdcall-fixup")
