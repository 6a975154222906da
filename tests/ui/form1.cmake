# The main window: under the offscreen platform, and against a real X server for what only a real one shows.
foreach(name Form1Controls Form1Actions Form1Drops)
    vantrel_widget_test(${name}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h
                        ${CMAKE_CURRENT_LIST_DIR}/DragAndDrop.h
                        TIMEOUT 120)
endforeach()
target_compile_definitions(Form1ControlsTest PRIVATE VANTREL_VERSION="${PROJECT_VERSION}")
vantrel_widget_test(Form1StartTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/Form1StartTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h)
target_link_libraries(Form1StartTest PRIVATE vantrel_test_fakes)
vantrel_widget_test(Form1XvfbTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/Form1XvfbTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h
                    X11 TIMEOUT 120 NEEDS xdotool SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/form1-xvfb.supp)

vantrel_test(form1_program TIMEOUT 120 NEEDS Xvfb xdotool sox
             COMMAND ${VANTREL_WITH_XVFB} bash ${CMAKE_CURRENT_LIST_DIR}/form1-program.sh $<TARGET_FILE:vantrel>)
set_tests_properties(form1_program PROPERTIES
    ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/form1-xvfb.supp)
