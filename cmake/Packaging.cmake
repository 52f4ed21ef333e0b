# Installation and packages.
#
# Two layouts, as install components:
#   program   the Debian layout, relative to the prefix "/": the program built
#             with the state folder (KamvistInstalled) in opt/kamvist,
#             /usr/bin/kamvist, the menu entry, icon and metainfo, all root's.
#             What the program writes lives in the state folder, which is no
#             package file: the postinst makes it, and in it the catalogue,
#             the settings file and zpjpg/, where they are missing.
#   portable  a folder that runs where it is unpacked, like the build's bin/:
#             the program, an empty catalogue in dat/ and zpjpg/. Installed only
#             when asked for by name (cmake --install <build> --component portable).
#
#   DESTDIR=<stage> cmake --install <build> --prefix /     the Debian layout
#   cpack --config <build>/CPackConfig.cmake               kamvist_<version>_<arch>.deb
#                                                          and kamvist-<version>-Linux.tar.gz

set(KAMVIST_PACKAGE_VERSION "" CACHE STRING
    "Version of the packages; empty means the project version")
if(KAMVIST_PACKAGE_VERSION)
  set(kamvist_package_version ${KAMVIST_PACKAGE_VERSION})
else()
  set(kamvist_package_version ${PROJECT_VERSION})
endif()

# cpack packs what was built and builds nothing itself: the package needs only
# the programs (KamvistInstalled, Kamvist, kamvist-make-catalogue).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KAMVIST_APP_ID org.kamvist.kamvist)
string(REGEX REPLACE "^/" "" app_dir ${KAMVIST_APP_DIR})
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)

# --- the Debian layout ---------------------------------------------------------

install(TARGETS KamvistInstalled RUNTIME DESTINATION ${app_dir} COMPONENT program)
install(TARGETS kamvist-make-catalogue RUNTIME DESTINATION ${app_dir}/libexec COMPONENT program)

# Relative, so that it also holds in a staging folder.
file(MAKE_DIRECTORY ${packaging_build})
file(CREATE_LINK ../../${app_dir}/Kamvist ${packaging_build}/kamvist SYMBOLIC)
install(FILES ${packaging_build}/kamvist DESTINATION usr/bin COMPONENT program)

install(FILES ${packaging_source}/${KAMVIST_APP_ID}.desktop
        DESTINATION usr/share/applications COMPONENT program)
install(FILES ${packaging_source}/${KAMVIST_APP_ID}.svg
        DESTINATION usr/share/icons/hicolor/scalable/apps COMPONENT program)
install(FILES ${packaging_source}/${KAMVIST_APP_ID}.metainfo.xml
        DESTINATION usr/share/metainfo COMPONENT program)
install(FILES ${packaging_source}/README.Debian
        DESTINATION usr/share/doc/kamvist COMPONENT program)

foreach(script postinst postrm)
  configure_file(${packaging_source}/${script}.in ${packaging_build}/${script} @ONLY)
endforeach()

# --- the portable folder -------------------------------------------------------

install(TARGETS Kamvist RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(DIRECTORY DESTINATION zpjpg COMPONENT portable EXCLUDE_FROM_ALL)
# The tool leaves a catalogue that is already there alone; a new one gets
# 0666 less the umask, so the umask is fixed for the same tarball everywhere.
install(CODE "execute_process(
                COMMAND sh -c \"umask 022 && exec \\\"\$0\\\" \\\"\$1\\\"\"
                        \"$<TARGET_FILE:kamvist-make-catalogue>\"
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/dat/dzxcb.db\"
                COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT portable EXCLUDE_FROM_ALL)

# --- packages ------------------------------------------------------------------

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME kamvist)
set(CPACK_PACKAGE_VERSION ${kamvist_package_version})
set(CPACK_PACKAGE_CONTACT "Kamvist developers <kamvist@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video surveillance with one to four USB cameras")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# Chooses the install component per package (packaging/CPackGenerators.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${packaging_source}/CPackGenerators.cmake)
set(CPACK_KAMVIST_DEB_PROJECT "${CMAKE_BINARY_DIR};Kamvist;program;/")
set(CPACK_KAMVIST_PORTABLE_PROJECT "${CMAKE_BINARY_DIR};Kamvist;portable;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the catalogue drivers
# (the local file, and a catalogue shared on a database server), the platform plugins, Qt's Chinese translation, the face for the Chinese texts, the desktop opener.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, qt6-translations-l10n, fonts-wqy-zenhei, xdg-utils")
# Its first line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Kamvist shows one to four USB cameras live in one window, records each of them
without pause into MPEG files that start anew every 100 minutes, keeps a
catalogue of the recordings and deletes the oldest ones when the disk runs low.

The program in ${KAMVIST_APP_DIR} belongs to root alone. Operators are the
members of group ${KAMVIST_GROUP}; the program keeps what they write (the settings
file, the catalogue, the snapshots and by default the recordings) in the state
folder ${KAMVIST_STATE_DIR}. Removing or purging the package leaves all of it
there; see README.Debian.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_build}/postinst ${packaging_build}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
