# The Options panel and the About box: alone, wired into the main window, and on a real X server.
foreach(test IN ITEMS options_panel_test about_box_test options_main_window_test)
    vantrel_widget_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
endforeach()

vantrel_widget_test(options_x11_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_x11_test.cpp X11
                    SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options_x11.supp)

# The About box under a window manager that iconifies windows: openbox in the test's own Xvfb.
add_executable(about_box_wm_test ${CMAKE_CURRENT_LIST_DIR}/about_box_wm_test.cpp ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h)
set_target_properties(about_box_wm_test PROPERTIES AUTOMOC ON)
target_link_libraries(about_box_wm_test PRIVATE vantrel_ui Qt6::Test)
add_test(NAME about_box_wm_test
         COMMAND ${VANTREL_WITH_XVFB} ${CMAKE_CURRENT_LIST_DIR}/with-openbox $<TARGET_FILE:about_box_wm_test>)
set_tests_properties(about_box_wm_test PROPERTIES TIMEOUT 60
    ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/options_x11.supp)
