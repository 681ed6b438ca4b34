# What `cmake --install` puts on the machine, and the Debian package CPack
# makes of it (`tools/package.sh`, or `cpack -G DEB` in the build folder).
include(GNUInstallDirs)

set(DESKTOP_DIR ${PROJECT_SOURCE_DIR}/tools/desktop)
set(APP_ID org.tessaryn.Tessaryn)

install(TARGETS tessaryn tessaryn-kv tessaryn-book RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DESKTOP_DIR}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The release entry carries the project's version.
configure_file(${DESKTOP_DIR}/${APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the drawing itself, and the usual bitmap sizes rendered from it.
install(FILES ${DESKTOP_DIR}/${APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(ICON_PNGS)
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${DESKTOP_DIR}/${APP_ID}.svg
      DEPENDS ${DESKTOP_DIR}/${APP_ID}.svg
      COMMENT "Rendering the ${size} px icon")
    list(APPEND ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(app_icons ALL DEPENDS ${ICON_PNGS})
else()
  message(WARNING "rsvg-convert not found: only the scalable icon is installed (Debian: librsvg2-bin)")
endif()

# Manual pages, compressed as Debian installs them.
set(MAN_PAGES tessaryn.1 tessaryn-kv.1 tessaryn-book.1 fr/tessaryn.1)
set(MAN_GZ)
foreach(page ${MAN_PAGES})
  set(gz ${CMAKE_BINARY_DIR}/packaging/man/${page}.gz)
  get_filename_component(gz_dir ${gz} DIRECTORY)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/man/${page} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/man/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND MAN_GZ ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_GZ})
install(FILES ${CMAKE_BINARY_DIR}/packaging/man/tessaryn.1.gz ${CMAKE_BINARY_DIR}/packaging/man/tessaryn-kv.1.gz
              ${CMAKE_BINARY_DIR}/packaging/man/tessaryn-book.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/man/fr/tessaryn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1)

# --- The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaryn)
set(CPACK_PACKAGE_VENDOR "Tessaryn")
set(CPACK_PACKAGE_CONTACT "The Tessaryn developers <dev@tessaryn.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writing workshop for novels, plays and screenplays")
set(CPACK_PACKAGE_DESCRIPTION "Tessaryn is a desktop writing workshop for authors of novels, poetry, plays,
screenplays, short stories and essays. A work is an ordered timeline of
cartouches, each with its text and up to 25 earlier versions: organise,
write, compare versions, keep notes, time focus sessions, and publish the
book as EPUB, DOCX or ODT. Everything stays on the author's machine.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessaryn)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaryn.org/")
# Libraries come from what the binaries link; fonts and dictionaries are
# read at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2, fonts-courier-prime | fonts-liberation2, hunspell-fr | hunspell-dictionary, librsvg2-common")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "hunspell-en-us, fonts-noto-color-emoji, fonts-freefont-ttf, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, xdg-user-dirs, xdg-utils")
include(CPack)
