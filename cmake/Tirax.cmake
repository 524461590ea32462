# tirax_add_test(NAME SOURCES src... LIBS lib... [LABELS label...])
# One GoogleTest executable per folder, its cases registered with CTest one by one.
function(tirax_add_test name)
  if(TIRAX_FUZZ OR NOT BUILD_TESTING)
    return()  # the fuzz build makes only the fuzz targets; a package build no tests
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  set(labels)
  if(T_LABELS)
    set(labels LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    # Two properties of one value each: test discovery splits list values into separate words.
    PROPERTIES ENVIRONMENT "TIRAX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "TIRAX_BINARY_DIR=set:${CMAKE_BINARY_DIR}"
    ${labels}
    DISCOVERY_TIMEOUT 30)
endfunction()

# tirax_add_fuzzer(NAME SOURCES src... LIBS lib...): only in the fuzz build.
function(tirax_add_fuzzer name)
  if(NOT TIRAX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
