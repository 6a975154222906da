# Windows encoders through Wine: command-line mode of the real program with fake wine and winepath on PATH.
vantrel_e2e_tests(vantrel_e2e_wine_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WineTest.cpp)
target_link_libraries(vantrel_e2e_wine_tests PRIVATE vantrel_platform)
