# The Options panel and the About box: alone, wired into the main window, and on a real X server.
foreach(test IN ITEMS options_panel_test about_box_test options_main_window_test)
    vantrel_widget_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
endforeach()

vantrel_widget_test(options_x11_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_x11_test.cpp X11
                    SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options_x11.supp)

# The About box under a window manager that iconifies windows.
vantrel_widget_test(about_box_wm_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_box_wm_test.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h DESKTOP SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options_x11.supp)
