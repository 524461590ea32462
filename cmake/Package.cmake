# What `cmake --install` puts in place and what `cpack -G DEB` packs: the nine programs under their
# Linux names, a manual page for each, the README and the licence.
include(GNUInstallDirs)

set(tirax_programs
  tirax-install trajconv dopeview doscmd keycodes scriptasm_tool lzwpack lzwunpack tirax-demo-data)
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
