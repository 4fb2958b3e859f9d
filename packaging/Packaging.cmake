# What `cmake --install` puts next to the program, and the Debian package CPack makes of it.
# The binary itself is installed by src/app/CMakeLists.txt.
include(GNUInstallDirs)

set(_pkg ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${_pkg}/korvitan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/korvitan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/korvitan.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${_pkg}/Korvitan.ini.example DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvitan)

# Debian's documentation layout: the licence as the copyright file, the changelog and the manual
# page compressed. They are made at configure time, so that `cmake --install` after building only
# the program finds them; gzip -n keeps name and time out of them, so the package is reproducible.
set(_gen ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})
find_program(KORVITAN_GZIP gzip REQUIRED)
foreach(_doc korvitan.1 changelog)
  execute_process(COMMAND ${KORVITAN_GZIP} -9 -n -c ${_pkg}/${_doc} OUTPUT_FILE ${_gen}/${_doc}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pkg}/${_doc})
endforeach()
install(FILES ${_pkg}/copyright ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvitan)
install(FILES ${_gen}/korvitan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# AppStream metadata for software centres. Its screenshots need web addresses: the folder where
# docs/screenshots/ is published; without one they are left out.
set(KORVITAN_SCREENSHOT_URL "" CACHE STRING
    "https:// address of the published docs/screenshots/ for the AppStream metadata; empty: no screenshots")
set(_metainfo_in ${_pkg}/io.github.korvitan.korvitan.metainfo.xml.in)
file(READ ${_metainfo_in} _metainfo)
string(REGEX REPLACE "/+$" "" KORVITAN_SCREENSHOT_URL "${KORVITAN_SCREENSHOT_URL}")
if(KORVITAN_SCREENSHOT_URL STREQUAL "")
  string(REGEX REPLACE "\n *<screenshots>.*</screenshots>\n" "\n" _metainfo "${_metainfo}")
endif()
file(CONFIGURE OUTPUT ${_gen}/io.github.korvitan.korvitan.metainfo.xml CONTENT "${_metainfo}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_metainfo_in})
install(FILES ${_gen}/io.github.korvitan.korvitan.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The log-on entry. Desktops read it from /etc/xdg/autostart, so a system prefix (/usr, as in the
# package) puts it there; any other prefix keeps it under <prefix>/etc/xdg/autostart.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_autostart /etc/xdg/autostart)
  else()
    set(_autostart \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart\")
  endif()
  file(INSTALL DESTINATION \"\${_autostart}\" TYPE FILE
       FILES \"${_pkg}/korvitan-autostart.desktop\" RENAME korvitan.desktop)
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvitan)
set(CPACK_PACKAGE_VENDOR "Korvitan")
set(CPACK_PACKAGE_CONTACT "Korvitan developers <korvitan@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Time tracker in the system tray that records tasks in SQL Server")
# Debian shows the description in terminals: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Korvitan lives in the tray of an employee's desktop. It signs in to the\n"
    "company ERP's Microsoft SQL Server database with the user's SQL login and\n"
    "records every start, switch and end of a task in a journal table there, with\n"
    "the net time after pauses. The user interface is Czech.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})  # the pieces above, joined
# Installed with the prefix /usr and DESTDIR, so the autostart entry's absolute path ends up in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian 12 names; the week window's chart needs Qt Charts. The platform plugin (xcb) is in
# qt6-qpa-plugins; tdsodbc registers the FreeTDS driver the program uses by default in
# /etc/odbcinst.ini.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), libqt6charts6 (>= 6.4), libx11-6, libxss1, qt6-qpa-plugins, libodbc2, unixodbc, tdsodbc")
# The autostart entry lies under /etc: an administrator's changes to it survive an upgrade.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pkg}/conffiles)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "freetds-bin")
include(CPack)
