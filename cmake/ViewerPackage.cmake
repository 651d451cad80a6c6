# What a user installs besides the program, and the packages made of it.
# On Linux: the desktop entry, the icons in the hicolor theme, the manual
# page and the copyright file, under CMAKE_INSTALL_PREFIX; a Debian package
# of it all through CPack (cpack -G DEB), its dependencies worked out from
# the program by dpkg-shlibdeps. On Windows: the program's icon and version
# information (packaging/scene-viewer.rc.in, through windres), and the README
# and the licence beside it. The Windows zip and installer are made by
# scripts/release.sh from that install.
set(VIEWER_TITLE "Scene Viewer")
set(VIEWER_VENDOR "The scene-viewer developers")
set(VIEWER_CONTACT "The scene-viewer developers <scene-viewer@users.noreply.invalid>")
set(package_src ${PROJECT_SOURCE_DIR}/packaging)
set(package_out ${PROJECT_BINARY_DIR}/packaging)

if(WIN32)
  enable_language(RC)
  set(VIEWER_ICO ${package_src}/scene-viewer.ico)
  configure_file(${package_src}/scene-viewer.rc.in ${package_out}/scene-viewer.rc @ONLY)
  target_sources(scene-viewer PRIVATE ${package_out}/scene-viewer.rc)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME README.txt)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt)
  return()
endif()

# The manual page and the changelog, compressed as Debian wants them: gzip
# -9n stores no name and no time, so the same text gives the same bytes.
configure_file(${package_src}/scene-viewer.1 ${package_out}/scene-viewer.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed "")
foreach(pair "${package_out}/scene-viewer.1:scene-viewer.1.gz" "${package_src}/changelog:changelog.gz")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${package_out}/${to}
                     COMMAND ${GZIP_PROGRAM} -9n -c ${from} > ${package_out}/${to}
                     DEPENDS ${from} VERBATIM)
  list(APPEND compressed ${package_out}/${to})
endforeach()
add_custom_target(package-files ALL DEPENDS ${compressed})

install(FILES ${package_src}/scene-viewer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${package_src}/icons/scene-viewer-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME scene-viewer.png)
endforeach()
install(FILES ${package_out}/scene-viewer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_src}/copyright ${package_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/scene-viewer)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scene-viewer)
set(CPACK_PACKAGE_VENDOR "${VIEWER_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${VIEWER_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer of a small lit 3D scene")
set(CPACK_PACKAGE_DESCRIPTION "An OpenGL viewer of one small, fixed, lit 3D scene: a white sphere with
red, green and blue cones along the axes, a light, a floor and a slab, seen
in perspective. A control panel along the window's bottom edge turns the
scene with a rotation ball and moves it nearer or farther with a zoom
control.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${package_src}/strip-comment.cmake)
set(CPACK_THREADS 1)
include(CPack)
