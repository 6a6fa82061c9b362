# Toolchain for the native32 flavour: the native code built as 32-bit x86 programs
# with the shipped win32 flavour's arithmetic, run under QEMU's user-mode emulator
# (the machines' kernels cannot start 32-bit programs). It proves the 32-bit data
# model and arithmetic with every native test.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

include(${CMAKE_CURRENT_LIST_DIR}/i686-float.cmake)
# 64-bit file offsets: without them readdir fails with EOVERFLOW on file systems
# whose directory offsets do not fit in 32 bits (ext4).
set(brivo_native32_flags "-m32 ${BRIVO_I686_FLOAT_FLAGS} -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${brivo_native32_flags}")
set(CMAKE_CXX_FLAGS_INIT "${brivo_native32_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
unset(brivo_native32_flags)

# -L / gives the emulated programs the machine's own 32-bit loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
