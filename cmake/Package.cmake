# What `cmake --install` puts in place (and what debian/rules packs): the programs under their
# Linux names, a manual page for each (gzipped), the README, the licence as a Debian copyright file
# and a changelog.
include(GNUInstallDirs)

set(tirax_programs
  tirax-install trajconv dopeview doscmd keycodes scriptasm lzwpack lzwunpack tirax-demo-data
  tirax-screens)
install(TARGETS ${tirax_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The documents: README, the licence in Debian's machine-readable copyright form and the
# changelog, both kept once in debian/. A Debian package build turns this off
# (-DTIRAX_PACKAGE_DOCS=OFF): debhelper installs the same files from debian/ itself.
option(TIRAX_PACKAGE_DOCS "Install README, copyright and changelog into the doc directory" ON)
if(TIRAX_PACKAGE_DOCS)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
  # Compressed as Debian wants: best, without name or time (-9n), so the same text gives the same
  # bytes.
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/doc/changelog.gz RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of debian/changelog failed: ${gzip_result}")
  endif()
  install(FILES README.md ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Manual pages: written in scdoc's source form under docs/man, turned into pages by the build.
# Without scdoc the programs still build and install, only without their pages.
if(TIRAX_MAN)
  find_program(SCDOC_PROGRAM scdoc)
  find_program(GZIP_PROGRAM gzip REQUIRED)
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
  # The installation script language, a file format: section 5.
  list(APPEND man_sources ${man_dir}/tirax-script.5.scd)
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
    get_filename_component(section ${page} LAST_EXT)  # .1
    string(SUBSTRING ${section} 1 -1 section)
    list(APPEND pages ${out}.gz)
    list(APPEND pages_${section} ${out}.gz)
    list(APPEND TIRAX_MAN_PAGES ${page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${pages})
  install(FILES ${pages_1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${pages_5} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
endif()
