# Toolchain for the arm64 flavour: the Linux programs and plug-ins for 64-bit ARM machines,
# packaged as an arm64 .deb. clang compiles for the target against Debian's arm64 cross
# runtime (libstdc++-12-dev-arm64-cross, the GNU C library and libgcc of the cross
# toolchain) and links with its binutils (binutils-aarch64-linux-gnu): Debian's
# g++-aarch64-linux-gnu cannot be installed beside g++-multilib, which the native32 flavour
# needs. Libraries of other packages come from Debian's arm64 packages installed beside the
# machine's own (dpkg --add-architecture arm64; libsndfile1-dev:arm64 for the host program).
# Programs run under QEMU's user-mode emulator with the cross runtime.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# The cross binutils: CMake would otherwise take the machine's own ar, strip and objdump.
set(CMAKE_AR /usr/bin/aarch64-linux-gnu-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/aarch64-linux-gnu-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/aarch64-linux-gnu-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP /usr/bin/aarch64-linux-gnu-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY /usr/bin/aarch64-linux-gnu-objcopy CACHE FILEPATH "")
set(CMAKE_READELF /usr/bin/aarch64-linux-gnu-readelf CACHE FILEPATH "")

# pkg-config that answers for the arm64 packages (/usr/lib/aarch64-linux-gnu/pkgconfig).
set(PKG_CONFIG_EXECUTABLE /usr/bin/aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The Debian architecture of the package this build makes; it also builds the LV2 and
# LADSPA plug-ins, as the native build does, and its programs keep their installed names.
set(BRIVO_DEBIAN_ARCHITECTURE arm64)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
