# How Orvane installs as a desktop application, and its Debian package (cpack -G DEB).
#
#   <prefix>/bin/orvane, <prefix>/bin/orvane-cli
#   <prefix>/share/orvane/Ressources/…, <prefix>/share/orvane/ConfigFile/config.json (defaults)
#   <prefix>/share/applications/orvane.desktop, share/mime/packages/orvane.xml,
#   share/icons/hicolor/*/apps/orvane.png, share/metainfo/orvane.metainfo.xml,
#   share/man/man1/orvane.1.gz, orvane-cli.1.gz
#
# The programs find the data folder from their own folder (see installedDataFolder), so the
# installed tree may be moved as a whole.

include(GNUInstallDirs)

set(ORVANE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/orvane)
set(ORVANE_FULL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/orvane)
file(RELATIVE_PATH ORVANE_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${ORVANE_FULL_DATA_DIR})
set_property(SOURCE ConfigFile/Config.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ORVANE_DATA_FROM_BIN="${ORVANE_DATA_FROM_BIN}")

install(TARGETS orvane orvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Ressources DESTINATION ${ORVANE_DATA_DIR})
install(FILES ConfigFile/config.json DESTINATION ${ORVANE_DATA_DIR}/ConfigFile)

# The desktop: menu entry, the file types it opens, its icon at every size, its description.
install(FILES packaging/orvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/orvane-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME orvane.xml)
foreach(size 32x32 48x48 64x64)
    install(FILES packaging/icons/${size}/orvane.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES Ressources/Icons/Orvane.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
    RENAME orvane.png)
set(ORVANE_GENERATED ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/orvane.metainfo.xml.in ${ORVANE_GENERATED}/orvane.metainfo.xml @ONLY)
install(FILES ${ORVANE_GENERATED}/orvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed as Debian keeps them (no name or time stamp in the archive).
foreach(page orvane orvane-cli)
    configure_file(packaging/${page}.1.in ${ORVANE_GENERATED}/${page}.1 @ONLY)
    execute_process(COMMAND gzip -9nc ${ORVANE_GENERATED}/${page}.1 OUTPUT_FILE ${ORVANE_GENERATED}/${page}.1.gz
        RESULT_VARIABLE gzipped)
    if(NOT gzipped EQUAL 0)
        message(FATAL_ERROR "gzip ${page}.1 : ${gzipped}")
    endif()
    install(FILES ${ORVANE_GENERATED}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The Debian package: its dependencies are those of the programs' libraries (dpkg-shlibdeps),
# and the toolkit's display plugins, which the programs load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "préparation des données de nivellement direct")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane lit les relevés des niveaux numériques (Leica GSI, Trimble DiNi DAT), les convertit
en carnets de terrain à relire dans son éditeur et les réduit en fichiers d'observations pour
le calcul d'un réseau altimétrique. orvane-cli fait les mêmes conversions en ligne de commande.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvane <orvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own French texts (standard buttons, file dialog); without them they are in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
