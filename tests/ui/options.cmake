# The Options panel and the About box: alone, wired into the main window, and on a real X server.
foreach(test IN ITEMS OptionsPanel AboutBox OptionsMainWindow)
    vantrel_widget_test(${test}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}Test.cpp)
endforeach()
target_compile_definitions(AboutBoxTest PRIVATE VANTREL_VERSION="${PROJECT_VERSION}")

vantrel_widget_test(OptionsX11Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsX11Test.cpp X11
                    SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options-x11.supp)

# The About box under a window manager that iconifies windows.
vantrel_widget_test(AboutBoxWmTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/AboutBoxWmTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h DESKTOP SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options-x11.supp)

# The lists as the screen shows them, clicked through the X server under a window manager.
vantrel_widget_test(OptionsDesktopTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsDesktopTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h DESKTOP NEEDS xdotool
                    SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/options-x11.supp)
