# What `cmake --install` puts next to the program, and the Debian package CPack makes of it.
# The binary itself is installed by src/app/CMakeLists.txt.
include(GNUInstallDirs)

set(_pkg ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${_pkg}/korvitan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/korvitan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/korvitan.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${_pkg}/Korvitan.ini.example DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvitan)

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
set(CPACK_PACKAGE_CONTACT "Korvitan developers <korvitan@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Time tracker in the system tray that records tasks in SQL Server")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvitan lives in the tray of an employee's desktop. It signs in to the company ERP's\n"
    "Microsoft SQL Server database with the user's SQL login and records every start, switch\n"
    "and end of a task in a journal table there. The user interface is Czech.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})  # the pieces above, joined
# Installed with the prefix /usr and DESTDIR, so the autostart entry's absolute path ends up in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian 12 names. The platform plugin (xcb) is in qt6-qpa-plugins; tdsodbc registers the FreeTDS
# driver the program uses by default in /etc/odbcinst.ini.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), qt6-qpa-plugins, libodbc2, unixodbc, tdsodbc")
# The autostart entry lies under /etc: an administrator's changes to it survive an upgrade.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pkg}/conffiles)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "freetds-bin")
include(CPack)
