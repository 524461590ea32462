#The general interrupt call and the video BIOS behind it.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR} / int10.cpp)
    tirax_add_test(int10_test SOURCES ${CMAKE_CURRENT_LIST_DIR} / int10_test.cpp LIBS platform)
