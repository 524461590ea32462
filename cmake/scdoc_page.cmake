# cmake -DSOURCE=page.1.scd -DFRAGMENT=host-settings.scd -DSCDOC=/usr/bin/scdoc -DOUTPUT=page.1
#   -P scdoc_page.cmake
# One manual page: the shared host-settings section put in place of @HOST_SETTINGS@, then scdoc.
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
