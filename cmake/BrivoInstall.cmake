# What `cmake --install` puts where, and (natively) the Debian package CPack makes of it.
#
# Windows flavours: one flat folder, as the download is unpacked and as BrivoSetup expects
# it (it copies Brivo.dll from the folder it runs in):
#   BrivoSetup.exe  Brivo.dll  CorvaneHost.exe  README.txt
# plus, where DPF is installed, the VST3 bundle (Corvane.vst3/Contents/<arch>-win/
# Corvane.vst3) and Corvane.clap (dpf/CMakeLists.txt).
#
# Natively, under the prefix (/usr in the package):
#   bin/corvane-host, bin/corvane-regsvr   the host program and the registration tool
#   lib/corvane/libBrivo.so                the plug-in library (a host loads it by path)
#   lib/corvane/libcorvane_platform.so     the platform runtime the three of them link
#   share/man/man1/<program>.1.gz          a manual page for each program, from its --help
#   share/doc/corvane/copyright            the package's copyright in Debian's machine-readable form
#   share/doc/corvane/changelog.gz         the package's Debian changelog: one entry, this version
# The LV2 bundle, the LADSPA plug-in, the VST3 bundle and the CLAP plug-in add their own
# rules (lib/lv2, lib/ladspa, lib/vst3, lib/clap); the package takes every component
# installed here.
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
    set(BRIVO_VST3_FOLDER x86_64-win)
  else()
    set(BRIVO_WINDOWS_BITS 32)
    set(BRIVO_VST3_FOLDER x86-win)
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
install(TARGETS corvane_platform LIBRARY DESTINATION ${brivo_private_libdir} COMPONENT runtime)
# The PipeWire filter-chain configuration that makes the LV2 plug-in a sink, as an example
# users copy into their PipeWire configuration.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pipewire/corvane.conf DESTINATION share/doc/corvane/examples
        COMPONENT lv2)

# corvane_packaged builds everything the package installs (and nothing else: no tests).
add_custom_target(corvane_packaged)
foreach(target corvane_platform Brivo corvane_host corvane_regsvr corvane_lv2 corvane_ladspa corvane_dpf-vst3
        corvane_dpf_clap)
  if(TARGET ${target})
    add_dependencies(corvane_packaged ${target})
  endif()
endforeach()

# The package's maintainer: the maker, at the domain of the product's web address.
string(REGEX REPLACE "^[a-z]+://(www\\.)?([^/]+).*$" "\\2" brivo_domain "${BRIVO_URI}")
set(BRIVO_DEBIAN_MAINTAINER "${BRIVO_MAKER} <corvane@${brivo_domain}>")

# The manual pages are made by help2man from each program's own --help, so that they say
# what the program says. A cross build runs the program under its emulator. help2man dates
# the page by the configure time's SOURCE_DATE_EPOCH (scripts/release.sh sets it; the pages
# are made again when it changes), and gzip -n leaves the name and time out of the
# compressed file: the same sources give the same bytes.
set(brivo_man_dir ${CMAKE_BINARY_DIR}/packaging/man)
string(TIMESTAMP brivo_epoch "%s" UTC)
file(CONFIGURE OUTPUT ${brivo_man_dir}/date CONTENT "${brivo_epoch}\n")
find_program(BRIVO_HELP2MAN help2man)
function(brivo_manual_page target name summary)
  # Only builds that are packaged: natively, or a cross build for a Debian architecture.
  if(NOT TARGET ${target} OR (CMAKE_CROSSCOMPILING AND NOT BRIVO_DEBIAN_ARCHITECTURE))
    return()
  endif()
  if(NOT BRIVO_HELP2MAN)
    message(WARNING "help2man not found (Debian help2man): no manual page for ${name}")
    return()
  endif()
  # help2man names the page after the file it runs: a script of the program's name, which
  # finds the platform runtime in the build tree (the run paths may be the installed ones).
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT ${brivo_man_dir}/bin/${name}
       CONTENT "#!/bin/sh\nLD_LIBRARY_PATH=\"$<TARGET_FILE_DIR:corvane_platform>\" exec ${emulator} \"$<TARGET_FILE:${target}>\" \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_custom_command(
    OUTPUT ${brivo_man_dir}/${name}.1.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${brivo_epoch} ${BRIVO_HELP2MAN} --no-info --section=1
            --version-string=${BRIVO_VERSION} --name=${summary} --output=${brivo_man_dir}/${name}.1
            ${brivo_man_dir}/bin/${name}
    COMMAND gzip -n -9 -f ${brivo_man_dir}/${name}.1
    DEPENDS ${target} corvane_platform ${brivo_man_dir}/date
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  add_custom_target(${target}_manual ALL DEPENDS ${brivo_man_dir}/${name}.1.gz)
  add_dependencies(corvane_packaged ${target}_manual)
  install(FILES ${brivo_man_dir}/${name}.1.gz DESTINATION share/man/man1 COMPONENT runtime)
endfunction()
brivo_manual_page(corvane_host corvane-host "render audio files through the Corvane cross-feed plug-in")
brivo_manual_page(corvane_regsvr corvane-regsvr "register Corvane's plug-in library for the current user")

# The copyright and the changelog, dated by SOURCE_DATE_EPOCH when it is set. The version is
# the product's own, without a Debian revision: the maker packages it, so the package is
# native and its one changelog is changelog.gz.
string(TIMESTAMP BRIVO_COPYRIGHT_YEAR "%Y" UTC)
string(TIMESTAMP BRIVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(brivo_doc_dir ${CMAKE_BINARY_DIR}/packaging/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${brivo_doc_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${brivo_doc_dir}/changelog @ONLY)
execute_process(COMMAND gzip -n -9 -c ${brivo_doc_dir}/changelog OUTPUT_FILE ${brivo_doc_dir}/changelog.gz
                RESULT_VARIABLE brivo_gzip_result)
if(NOT brivo_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${brivo_doc_dir}/changelog")
endif()
install(FILES ${brivo_doc_dir}/copyright ${brivo_doc_dir}/changelog.gz DESTINATION share/doc/corvane COMPONENT runtime)

# The Debian package: corvane_<version>_<architecture>.deb with everything installed above
# (the architecture of a cross build is BRIVO_DEBIAN_ARCHITECTURE, from its toolchain file).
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
  "registration tool corvane-regsvr, the host program corvane-host that\n"
  "renders audio files through the plug-in, and the plug-in for LV2, LADSPA,\n"
  "VST3 and CLAP hosts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIVO_DEBIAN_MAINTAINER}")
if(BRIVO_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BRIVO_DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the packages of the libraries the programs link, as dpkg-shlibdeps
# finds them: scripts/release.sh runs it on the installed files and hands the result to cpack
# (-D CPACK_DEBIAN_PACKAGE_DEPENDS=...). CPack's own run of it would also put ldconfig calls
# into the maintainer scripts for any shared object under /usr/lib, which the private
# runtime in lib/corvane (found by run path) and the plug-ins (loaded by path) do not need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Shipped files carry no debug information.
set(CPACK_STRIP_FILES ON)
# Files owned by root, directories 0755 and files 0644 or 0755 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
