# Shared part of the two Windows toolchains: cross compilers from mingw-w64
# (the -posix variants, whose C++ runtime has std::thread and std::mutex, which
# GoogleTest needs), the Windows SDK headers and libraries under /usr/<triple>,
# and fully static linking so that every binary runs on a bare Windows or Wine
# installation (no libwinpthread-1.dll, libgcc or libstdc++ DLL beside it).
#
# The including toolchain sets BRIVO_MINGW_TRIPLE and BRIVO_MINGW_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BRIVO_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${BRIVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIVO_MINGW_TRIPLE}-windres)

# Look for headers and libraries in the cross sysroot only, for tools on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRIVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(brivo_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${brivo_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${brivo_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${brivo_static_runtime}")
unset(brivo_static_runtime)
