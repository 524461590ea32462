# What `cmake --install` puts in place and what `cpack -G DEB` packs: the nine programs under their
# Linux names, a manual page for each, the README and the licence.
include(GNUInstallDirs)

set(tirax_programs
  tirax-install trajconv dopeview doscmd keycodes scriptasm_tool lzwpack lzwunpack tirax-demo-data
  tirax-screens)
install(TARGETS ${tirax_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages: written in scdoc's source form under docs/man, turned into pages by the build.
# Without scdoc the programs still build and install, only without their pages.
if(TIRAX_MAN)
  find_program(SCDOC_PROGRAM scdoc)
  if(NOT SCDOC_PROGRAM)
    message(WARNING "scdoc not found: the manual pages are left out (apt-get install scdoc)")
  endif()
endif()
set(TIRAX_MAN_PAGES "")
if(TIRAX_MAN AND SCDOC_PROGRAM)
  set(man_dir ${CMAKE_SOURCE_DIR}/docs/man)
  file(GLOB man_sources CONFIGURE_DEPENDS ${man_dir}/*.1.scd)
  set(pages)
  foreach(source ${man_sources})
    get_filename_component(page ${source} NAME_WLE)  # tirax-install.1
    set(out ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DFRAGMENT=${man_dir}/host-settings.scd
              -DSCDOC=${SCDOC_PROGRAM} -DOUTPUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/scdoc_page.cmake
      DEPENDS ${source} ${man_dir}/host-settings.scd ${CMAKE_SOURCE_DIR}/cmake/scdoc_page.cmake
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND pages ${out})
    list(APPEND TIRAX_MAN_PAGES ${page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB (from the build directory): one package of all programs for /usr, its run-time
# dependencies found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_PACKAGE_NAME tirax-companion)
set(CPACK_PACKAGE_VENDOR "the TIRAX companion team")
set(CPACK_PACKAGE_CONTACT "the TIRAX companion team <tirax-companion@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "installer, trajectory converter and range-table viewer of the TIRAX ballistics program")
set(CPACK_PACKAGE_DESCRIPTION
  "The text-mode companion programs of TIRAX, for Linux terminals: tirax-install runs the\n\
installation script compiled into it, trajconv converts trajectory files between 51 and 101\n\
points, dopeview lists, renumbers and pages range tables; with doscmd, keycodes and the authors'\n\
tools scriptasm, lzwpack and lzwunpack, tirax-screens to look at unattended runs, and\n\
tirax-demo-data to try them on.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing goes to lp(1) when it is there, else to a file.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)
