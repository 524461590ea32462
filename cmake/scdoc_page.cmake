# cmake -DSOURCE=page.1.scd -DFRAGMENT=host-settings.scd -DSCDOC=/usr/bin/scdoc -DGZIP=/bin/gzip
#   -DOUTPUT=page.1 -P scdoc_page.cmake
# One manual page: the shared host-settings section put in place of @HOST_SETTINGS@, then scdoc,
# then page.1.gz beside it, compressed as Debian wants installed pages: best, without name or time
# (-9n), so that the same page gives the same bytes.
file(READ ${SOURCE} page)
file(READ ${FRAGMENT} settings)
string(REPLACE "@HOST_SETTINGS@" "${settings}" page "${page}")
set(expanded ${OUTPUT}.scd)
file(WRITE ${expanded} "${page}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${expanded} OUTPUT_FILE ${OUTPUT}.partial
  RESULT_VARIABLE result ERROR_VARIABLE message)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.partial)
  message(FATAL_ERROR "${SOURCE}: ${message}")
endif()
file(RENAME ${OUTPUT}.partial ${OUTPUT})
execute_process(COMMAND ${GZIP} -9n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.partial
  RESULT_VARIABLE result ERROR_VARIABLE message)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.gz.partial)
  message(FATAL_ERROR "${OUTPUT}: gzip: ${message}")
endif()
file(RENAME ${OUTPUT}.gz.partial ${OUTPUT}.gz)
