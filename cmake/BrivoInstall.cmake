# What `cmake --install` puts where, and (natively) the Debian package CPack makes of it.
#
# Windows flavours: one flat folder, as the download is unpacked and as BrivoSetup expects
# it (it copies Brivo.dll from the folder it runs in):
#   BrivoSetup.exe  Brivo.dll  CorvaneHost.exe  README.txt
#
# Natively, under the prefix (/usr in the package):
#   bin/corvane-host, bin/corvane-regsvr   the host program and the registration tool
#   lib/corvane/libBrivo.so                the plug-in library (a host loads it by path)
#   lib/corvane/libcorvane_platform.so     the platform runtime the three of them link
# The LV2 bundle and the LADSPA plug-in add their own rules (lib/lv2, lib/ladspa); the
# package takes every component installed here.
#
# Release archives are rebuilt bit for bit from the same sources, so nothing here may
# depend on the build machine: the run paths are relative to the installed files.

# scripts/release.sh names its files with the version; it reads it here.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/version CONTENT "${BRIVO_VERSION}\n")

if(WIN32)
  foreach(target Brivo BrivoSetup corvane_host)
    if(TARGET ${target})
      # The PE time stamps stay zero: otherwise every link writes the time of day into them.
      target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
      # Only the runtime file: not the import library the mingw linker writes beside the DLL.
      install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT windows)
    endif()
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(BRIVO_WINDOWS_BITS 64)
  else()
    set(BRIVO_WINDOWS_BITS 32)
  endif()
  # Notepad of older Windows shows a text with bare line feeds on one line.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION . COMPONENT windows)
  return()
endif()

set(brivo_private_libdir lib/corvane)
if(TARGET corvane_host)
  set_target_properties(corvane_host PROPERTIES INSTALL_RPATH "$ORIGIN/../${brivo_private_libdir}")
  install(TARGETS corvane_host RUNTIME DESTINATION bin COMPONENT runtime)
endif()
if(TARGET corvane_regsvr)
  set_target_properties(corvane_regsvr PROPERTIES INSTALL_RPATH "$ORIGIN/../${brivo_private_libdir}")
  install(TARGETS corvane_regsvr RUNTIME DESTINATION bin COMPONENT runtime)
endif()
if(TARGET Brivo)
  # Beside the platform runtime it links.
  set_target_properties(Brivo PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS Brivo LIBRARY DESTINATION ${brivo_private_libdir} COMPONENT runtime)
endif()
install(TARGETS brivo_platform LIBRARY DESTINATION ${brivo_private_libdir} COMPONENT runtime)

# The Debian package: corvane_<version>_amd64.deb with everything installed above.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${BRIVO_VERSION})
set(CPACK_PACKAGE_VENDOR "${BRIVO_MAKER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo cross-feed audio effect")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Corvane applies a gain to each channel of a stereo signal and feeds an\n"
  "adjustable share of the left input into the right output and of the right\n"
  "input into the left.\n"
  "\n"
  "This package holds the plug-in library with its platform runtime and its\n"
  "registration tool corvane-regsvr, the host program corvane-host that renders audio\n"
  "files through the plug-in, and the plug-in for LV2 and LADSPA hosts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIVO_MAKER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the packages of the libraries the programs link, as dpkg-shlibdeps
# finds them; the project's own runtime in lib/corvane is part of this package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Shipped files carry no debug information.
set(CPACK_STRIP_FILES ON)
# Files owned by root, directories 0755 and files 0644 or 0755 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
