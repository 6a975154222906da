# The main window: under the offscreen platform, and against a real X server for what only a real one shows.
foreach(name form1_controls form1_actions)
    vantrel_widget_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h
                        TIMEOUT 120)
endforeach()
vantrel_widget_test(form1_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/form1_start_test.cpp ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h)
target_link_libraries(form1_start PRIVATE vantrel_test_records)
vantrel_widget_test(form1_xvfb SOURCES ${CMAKE_CURRENT_LIST_DIR}/form1_xvfb_test.cpp ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h
                    X11 TIMEOUT 120 SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/form1_xvfb.supp)

if(TARGET vantrel-gui)
    vantrel_test(form1_program TIMEOUT 120
                 COMMAND ${VANTREL_WITH_XVFB} bash ${CMAKE_CURRENT_LIST_DIR}/form1_program.sh $<TARGET_FILE:vantrel>)
    set_tests_properties(form1_program PROPERTIES
        ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/form1_xvfb.supp)
endif()
