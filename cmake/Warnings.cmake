# Compiler warnings: always shown; errors only where we develop (TIRAX_WERROR, on in the presets
# and CI), so that a packager's compiler of another version cannot break a release build.
add_compile_options(-Wall -Wextra)
if(TIRAX_WERROR)
  add_compile_options(-Werror)
endif()

# g++ 12 at -O3 warns about code that is sound, inside its own library headers:
# - -Wrestrict on every `"literal" + std::string` (the inlined memcpy of operator+ is given a
#   length range it cannot have);
# - -Wstringop-overflow when std::optional::emplace builds an object holding a std::array of
#   structs (the whole element is taken to be written into its first member).
# Both are off for that compiler version only; every other compiler keeps them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overflow)
endif()
