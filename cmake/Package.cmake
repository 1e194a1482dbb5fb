# The Debian package, made by `cpack -G DEB` in a Release build:
# labelsheet_<version>_amd64.deb with the program, its desktop entry and
# icons, its man page, its changelog and copyright, its AppStream metainfo
# and the fontconfig file that shows fonts-wine's Tahoma to every program. The libraries it needs are found by
# dpkg-shlibdeps from what the program links; the fonts, the TIFF codec
# (a Qt plugin) and fontconfig are named here.
include(GNUInstallDirs)

# The man page, compressed as Debian keeps man pages.
set(man_page ${PROJECT_BINARY_DIR}/labelsheet.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/resources/labelsheet.1 > ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/labelsheet.1 VERBATIM)
add_custom_target(man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog, compressed as Debian keeps a native package's changelog.
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/resources/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian's machine-readable copyright file, which points to the GPL in
# /usr/share/common-licenses rather than holding a copy of it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What software centres list: the program, its description and screenshots.
install(FILES ${PROJECT_SOURCE_DIR}/resources/metainfo/io.github.labelsheet.labelsheet.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installed where fontconfig's own files are, and switched on by a link in
# its conf.d, as Debian's font packages do.
set(fontconfig_file 09-labelsheet-tahoma.conf)
install(FILES ${PROJECT_SOURCE_DIR}/resources/fontconfig/${fontconfig_file}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail)
install(CODE "
  set(link \"\$ENV{DESTDIR}/etc/fonts/conf.d/${fontconfig_file}\")
  message(STATUS \"Installing: \${link}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/etc/fonts/conf.d\")
  file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail/${fontconfig_file}\"
    \"\${link}\" SYMBOLIC)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME labelsheet)
set(CPACK_PACKAGE_VENDOR "the labelsheet developers")
set(CPACK_PACKAGE_CONTACT "the labelsheet developers <labelsheet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints A4 sheets of Code 39 barcode labels")
# The synopsis is the summary above; CPack puts this body under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Type a description and a code, and labelsheet lays out an A4 sheet of
fourteen labels, each with the description and the code as a Code 39
barcode, and shows it in a print preview, from which it is printed on a
CUPS printer or saved as a PDF document, pictures or Enhanced Metafiles.
A CSV list of labels makes as many sheets as it needs. The same sheets
are made from the command line, without a window, for scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The link in /etc is made by the install step: staged under DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups is loaded when a printer is first used, so the program's links do
# not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcups2, fonts-wine, fonts-liberation2, fontconfig, qt6-image-formats-plugins, qt6-translations-l10n")
include(CPack)
