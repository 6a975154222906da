# Command-line mode of the real program, with private settings and the fake encoder of tests/core.
add_library(vantrel_e2e_cli_run STATIC ${CMAKE_CURRENT_LIST_DIR}/CliRun.cpp)
target_link_libraries(vantrel_e2e_cli_run PUBLIC vantrel_settings vantrel_test_fakes GTest::gtest)
target_compile_definitions(vantrel_e2e_cli_run PRIVATE VANTREL_PROGRAM="$<TARGET_FILE:vantrel>")

vantrel_e2e_tests(vantrel_e2e_cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp)
target_compile_definitions(vantrel_e2e_cli_tests PRIVATE VANTREL_VERSION="${PROJECT_VERSION}"
                                                    VANTREL_QT_PLUGIN_DIR="${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")

# Command-line mode in each setting of use. The locate dialog and the message boxes come from the window module
# and need an X server; one server serves the whole group. One case encodes for real with the bundled encoder.
add_executable(vantrel_e2e_cli_use_tests ${CMAKE_CURRENT_LIST_DIR}/CliUseTest.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/EncodeSupport.cpp)
target_link_libraries(vantrel_e2e_cli_use_tests PRIVATE vantrel_e2e_cli_run PkgConfig::SNDFILE vantrel_test_main)
target_compile_definitions(vantrel_e2e_cli_use_tests
                           PRIVATE VANTREL_FAKE_ENCODER="$<TARGET_FILE:vantrel_fake_encoder>")
add_dependencies(vantrel_e2e_cli_use_tests vantrel vantrel-gui vantrel_fake_encoder vantrel-l3enc)
vantrel_test(e2e.CommandLineUse TIMEOUT 300 NEEDS Xvfb xdotool mpg123 COMMAND ${VANTREL_WITH_XVFB} $<TARGET_FILE:vantrel_e2e_cli_use_tests>)

# Stand-ins for the window module, for the loader's checks (StandInModule.cpp).
add_library(vantrel_stand_in_module MODULE ${CMAKE_CURRENT_LIST_DIR}/StandInModule.cpp)
add_library(vantrel_stand_in_module_data MODULE ${CMAKE_CURRENT_LIST_DIR}/StandInModule.cpp)
target_compile_definitions(vantrel_stand_in_module_data PRIVATE VANTREL_VERSION_AS_DATA)
foreach(module vantrel_stand_in_module vantrel_stand_in_module_data)
    target_include_directories(${module} PRIVATE ${PROJECT_SOURCE_DIR})
    add_dependencies(vantrel_e2e_cli_tests ${module})
endforeach()
target_compile_definitions(vantrel_e2e_cli_tests
                           PRIVATE VANTREL_STAND_IN_MODULE="$<TARGET_FILE:vantrel_stand_in_module>"
                                   VANTREL_STAND_IN_MODULE_DATA="$<TARGET_FILE:vantrel_stand_in_module_data>")

# The window with a FIFO at the settings store or its journal: told, opened and closed without waiting on it.
vantrel_test(e2e.WindowSettingsFifo TIMEOUT 120 NEEDS Xvfb xdotool
             COMMAND ${VANTREL_WITH_XVFB} bash ${CMAKE_CURRENT_LIST_DIR}/window-settings-fifo.sh $<TARGET_FILE:vantrel>)
set_tests_properties(e2e.WindowSettingsFifo PROPERTIES
    ENVIRONMENT LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/ui/form1-xvfb.supp)

# The main window and the locate dialog with a session or accessibility bus that never answers, on one X server.
add_executable(vantrel_e2e_silent_bus_tests ${CMAKE_CURRENT_LIST_DIR}/SilentBusTest.cpp)
target_link_libraries(vantrel_e2e_silent_bus_tests PRIVATE vantrel_e2e_cli_run vantrel_test_main)
add_dependencies(vantrel_e2e_silent_bus_tests vantrel vantrel-gui)
vantrel_test(e2e.SilentBus TIMEOUT 300 NEEDS Xvfb xdotool xprop dbus-daemon
             COMMAND ${VANTREL_WITH_XVFB} $<TARGET_FILE:vantrel_e2e_silent_bus_tests>)
set_tests_properties(e2e.SilentBus PROPERTIES
    ENVIRONMENT LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/ui/form1-xvfb.supp)
