# What is installed and the Debian packages made of it (scripts/package.sh runs cpack on the build
# tree; nothing is built again for it). Four packages:
#   epta-znt-common   our shared libraries (no widgets), /etc/epta-znt/epta-znt.conf, the sample files,
#                     the README and the CHANGELOG
#   epta-znt-tools    epta and vorta-sql
#   epta-znt-desktop  vorta-host with the plug-in and the libraries of the windows, its menu entry and icon
#   epta-znt-server   the systemd timer of the folder import per company and its options in /etc
# Programs go to /usr/bin, the libraries and the plug-in to /usr/lib/<multiarch>/epta-znt (private, so
# no SONAME versions), the rest to /usr/share. Dependencies on Debian's packages come from
# dpkg-shlibdeps; nothing Debian has is bundled.

# The folders' names (GNUInstallDirs: /usr, /usr/lib/x86_64-linux-gnu, /etc) come from the top file.
set(EPTA_INSTALL_SYSCONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/epta-znt)
set(EPTA_INSTALL_UNITDIR /lib/systemd/system)   # Debian 12's systemd (usrmerge makes it /usr/lib too)

# One row per installed target: its package. A library of ours that a program loads and that is not
# here leaves the installed program unable to start, which the install test (scripts/test-install.sh)
# finds.
set(epta_common_libraries vorta_platform_config vorta_platform_db vorta_platform_cli vorta_platform_lang_core
    vorta_platform_ui_core vorta_frame_core vorta_epta_core vorta_server_engine vorta_server_epta)
set(epta_desktop_libraries vorta_platform_soap vorta_platform_lang vorta_platform_ui vorta_platform_report
    vorta_frame vorta_forms vorta_epta IntegracaoEPTA)
set(epta_tools_programs epta vorta-sql)
set(epta_desktop_programs vorta-host)

foreach(target IN LISTS epta_common_libraries epta_desktop_libraries epta_tools_programs epta_desktop_programs)
  if(NOT TARGET ${target})
    return()   # an area left out of this build (see the top file): nothing to package
  endif()
endforeach()

# Installed libraries find each other beside themselves, programs find them from /usr/bin; both
# relative, so a tree unpacked under another root runs on its own libraries.
foreach(target IN LISTS epta_common_libraries epta_desktop_libraries)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
foreach(target IN LISTS epta_tools_programs epta_desktop_programs)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${EPTA_PLUGIN_FROM_BIN}")
endforeach()

install(TARGETS ${epta_common_libraries} LIBRARY DESTINATION ${EPTA_INSTALL_PKGLIBDIR} COMPONENT common)
install(TARGETS ${epta_desktop_libraries} LIBRARY DESTINATION ${EPTA_INSTALL_PKGLIBDIR} COMPONENT desktop)
install(TARGETS ${epta_tools_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS ${epta_desktop_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${pkg}/epta-znt.conf DESTINATION ${EPTA_INSTALL_SYSCONFDIR} COMPONENT common)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/samples/ DESTINATION ${EPTA_INSTALL_PKGDATADIR}/samples
        COMPONENT common FILES_MATCHING PATTERN "*.txt")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/epta-znt-common COMPONENT common)
install(FILES ${pkg}/epta-znt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${pkg}/epta-znt.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
install(FILES ${pkg}/epta-import-folder@.service ${pkg}/epta-import-folder@.timer
        DESTINATION ${EPTA_INSTALL_UNITDIR} COMPONENT server)
install(FILES ${pkg}/import-folder.conf DESTINATION ${EPTA_INSTALL_SYSCONFDIR} COMPONENT server)

# -- Debian packages --------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME epta-znt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORTA Sistemas Corporativos")
set(CPACK_PACKAGE_CONTACT "Equipe epta-znt <epta-znt@vorta.com.br>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL common tools desktop server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps names Debian's packages of Qt, libpq, SQLite, libxlsxwriter; our own libraries are
# found in the build tree and belong to no package (the component dependencies cover them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_COMMON_PACKAGE_NAME epta-znt-common)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME epta-znt-tools)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME epta-znt-desktop)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME epta-znt-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_ARCHITECTURE all)
# Qt's own dialogs in Portuguese and Spanish (the host loads qtbase_pt_BR, qtbase_es).
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS systemd)

# Each package's copyright and Debian changelog, and its files in /etc kept as conffiles.
set(EPTA_RELEASE_DATE "Fri, 18 Dec 2026 12:00:00 +0000")   # the date of PROJECT_VERSION's release
configure_file(${pkg}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog)
foreach(component common tools desktop server)
  install(FILES ${pkg}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/epta-znt-${component} COMPONENT ${component})
endforeach()
# The programs' manual pages, compressed as Debian keeps them.
foreach(page epta:tools vorta-sql:tools vorta-host:desktop)
  string(REPLACE ":" ";" page ${page})
  list(GET page 0 name)
  list(GET page 1 component)
  configure_file(${pkg}/man/${name}.1 ${CMAKE_BINARY_DIR}/packaging/man/${name}.1 COPYONLY)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/man/${name}.1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/man/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component})
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/common/conffiles "${EPTA_INSTALL_SYSCONFDIR}/epta-znt.conf\n")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/server/conffiles "${EPTA_INSTALL_SYSCONFDIR}/import-folder.conf\n")
set(CPACK_DEBIAN_COMMON_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/common/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/server/conffiles)

# Each package's description: its summary line, then the long one (no ";": CMake would cut there). The
# project has no DESCRIPTION, which CPack would put before each as the summary of all four.
set(summary "Integração EPTA-ZNT for the VORTA ERP")
set(CPACK_DEBIAN_COMMON_DESCRIPTION "${summary}: shared libraries and configuration
The shared libraries of the programs that import the fleet's EPTA fuel files
into the VORTA ERP, the system configuration file /etc/epta-znt/epta-znt.conf,
the sample EPTA files of the demo database and the documentation.")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${summary}: command-line tools
epta imports, validates, processes, undoes, lists and exports EPTA fuel files
and imports an EPTA folder unattended. vorta-sql is the SQL console of the
database: creating, upgrading, logins and rights.")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "${summary}: workstation program
vorta-host with the plug-in libIntegracaoEPTA: the console of the EPTA
imports, their detail, the parameters, the consumption per vehicle and the
exports.")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "${summary}: unattended folder import
A systemd timer per company (epta-import-folder@<company>.timer) that runs
epta import-folder every 15 minutes, off until the administrator enables it.
Its options are in /etc/epta-znt/import-folder.conf.")
include(CPack)
cpack_add_component(common)
cpack_add_component(tools DEPENDS common)
cpack_add_component(desktop DEPENDS common)
cpack_add_component(server DEPENDS tools)
