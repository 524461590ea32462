# What `cmake --install` puts in place and what `cpack -G DEB` packs: the programs under their
# Linux names, a manual page for each (gzipped), the README, the licence as a Debian copyright file
# and a changelog.
include(GNUInstallDirs)

set(tirax_programs
  tirax-install trajconv dopeview doscmd keycodes scriptasm_tool lzwpack lzwunpack tirax-demo-data
  tirax-screens)
install(TARGETS ${tirax_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The maintainer named in the package; a packager sets their own.
set(TIRAX_MAINTAINER "the TIRAX companion team <tirax-companion@users.noreply.invalid>"
  CACHE STRING "Maintainer of the Debian package: Name <address>")

# The licence in Debian's machine-readable copyright form, made from LICENSE so the text is kept
# once: each line indented by one space, empty lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license_text}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${license_text}" license_body)
string(REGEX REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/doc/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tirax-companion

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_body}
" @ONLY)
# A package built from its own sources has one changelog, dated by SOURCE_DATE_EPOCH when that is
# set (reproducible builds), else by the configure.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog CONTENT
"tirax-companion (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TIRAX_MAINTAINER}  ${changelog_date}
" @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/doc/changelog)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
  set(man_sources)
  foreach(program dopeview doscmd keycodes lzwpack lzwunpack scriptasm tirax-demo-data tirax-install
                  tirax-screens trajconv)
    list(APPEND man_sources ${man_dir}/${program}.1.scd)
  endforeach()
  set(pages)
  foreach(source ${man_sources})
    get_filename_component(page ${source} NAME_WLE)  # tirax-install.1
    set(out ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${out} ${out}.gz
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DFRAGMENT=${man_dir}/host-settings.scd
              -DSCDOC=${SCDOC_PROGRAM} -DGZIP=${GZIP_PROGRAM} -DOUTPUT=${out}
              -P ${CMAKE_SOURCE_DIR}/cmake/scdoc_page.cmake
      DEPENDS ${source} ${man_dir}/host-settings.scd ${CMAKE_SOURCE_DIR}/cmake/scdoc_page.cmake
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND pages ${out}.gz)
    list(APPEND TIRAX_MAN_PAGES ${page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB (from the build directory): one package of all programs for /usr, its run-time
# dependencies found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_PACKAGE_NAME tirax-companion)
set(CPACK_PACKAGE_VENDOR "the TIRAX companion team")
set(CPACK_PACKAGE_CONTACT "${TIRAX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIRAX_MAINTAINER}")
# Debian wants the summary and each line of the description under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "TIRAX ballistics companions: installer, trajectory converter, range tables")
set(CPACK_PACKAGE_DESCRIPTION
  "The text-mode companion programs of TIRAX, for Linux terminals:\n\
tirax-install runs the installation script compiled into it, trajconv\n\
converts trajectory files between 51 and 101 points, dopeview lists,\n\
renumbers and pages range tables; with doscmd, keycodes and the authors'\n\
tools scriptasm, lzwpack and lzwunpack, tirax-screens to look at unattended\n\
runs, and tirax-demo-data to try them on.")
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
