# Command-line mode of the real program, with private settings and the fake encoder of tests/core.
add_library(vantrel_e2e_cli_run STATIC ${CMAKE_CURRENT_LIST_DIR}/CliRun.cpp)
target_link_libraries(vantrel_e2e_cli_run PUBLIC vantrel_settings vantrel_test_records GTest::gtest)
target_compile_definitions(vantrel_e2e_cli_run PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")

vantrel_e2e_tests(vantrel_e2e_cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp)

if(TARGET vantrel-gui)
    # The locate dialog comes from the window module and needs an X server; one server serves the whole group.
    add_executable(vantrel_e2e_locate_tests ${CMAKE_CURRENT_LIST_DIR}/LocateTest.cpp)
    target_link_libraries(vantrel_e2e_locate_tests PRIVATE vantrel_e2e_cli_run vantrel_test_main)
    target_compile_definitions(vantrel_e2e_locate_tests
                               PRIVATE VANTREL_FAKE_ENCODER="$<TARGET_FILE:vantrel_fake_encoder>")
    add_dependencies(vantrel_e2e_locate_tests vantrel vantrel-gui vantrel_fake_encoder)
    vantrel_test(e2e.LocateDialog TIMEOUT 120 COMMAND ${VANTREL_WITH_XVFB} $<TARGET_FILE:vantrel_e2e_locate_tests>)
endif()
