# The real terminal through ncursesw, and the keycodes program that shows what it reads.
target_sources(platform_host PRIVATE host/terminal.cpp)
target_link_libraries(platform_host PUBLIC ncursesw tinfo)

tirax_add_test(terminal_test SOURCES host/terminal_test.cpp LIBS platform_host)

add_subdirectory(keycodes)
