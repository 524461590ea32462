# DOS drives, files, devices and programs over the host's files and processes.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dos_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exec.cpp)
target_sources(platform_fake PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fake/temp_drive.cpp)

# doscmd: one command line against the mapped drives, as COMMAND.COM /C runs it.
add_executable(doscmd ${CMAKE_CURRENT_LIST_DIR}/doscmd/doscmd_main.cpp)
target_link_libraries(doscmd PRIVATE platform)
set_target_properties(doscmd PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

tirax_add_test(dos_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dos_errors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dosfs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/devices_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exec_test.cpp
  LIBS platform_fake)
if(TARGET dos_test)
  target_compile_definitions(dos_test PRIVATE DOSCMD_BINARY="$<TARGET_FILE:doscmd>")
  add_dependencies(dos_test doscmd)
endif()

tirax_add_fuzzer(dosfs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dosfs_fuzz.cpp LIBS platform)
