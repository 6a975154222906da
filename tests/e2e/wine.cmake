# Windows encoders through Wine: command-line mode of the real program with fake wine and winepath on PATH.
add_executable(vantrel_e2e_wine_tests ${CMAKE_CURRENT_LIST_DIR}/WineTest.cpp)
target_link_libraries(vantrel_e2e_wine_tests PRIVATE vantrel_e2e_cli_run GTest::gtest_main)
target_compile_definitions(vantrel_e2e_wine_tests PRIVATE VANTREL_FAKE_ENCODER="$<TARGET_FILE:vantrel_fake_encoder>")
add_dependencies(vantrel_e2e_wine_tests vantrel vantrel_fake_encoder)
include(GoogleTest)
gtest_discover_tests(vantrel_e2e_wine_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 60)
