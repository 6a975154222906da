# The main window: under the offscreen platform, and against a real X server for what only a real one shows.
foreach(name form1_controls form1_actions form1_xvfb)
    add_executable(${name}_test ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h)
    set_target_properties(${name}_test PROPERTIES AUTOMOC ON)
    target_link_libraries(${name}_test PRIVATE vantrel_ui Qt6::Test)
endforeach()

add_test(NAME form1_controls COMMAND form1_controls_test)
add_test(NAME form1_actions COMMAND form1_actions_test)
set_tests_properties(form1_controls form1_actions PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)

add_test(NAME form1_xvfb COMMAND ${VANTREL_WITH_XVFB} $<TARGET_FILE:form1_xvfb_test>)
set_tests_properties(form1_xvfb PROPERTIES TIMEOUT 120
    ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/form1_xvfb.supp)

if(TARGET vantrel-gui)
    add_test(NAME form1_program
             COMMAND ${VANTREL_WITH_XVFB} bash ${CMAKE_CURRENT_LIST_DIR}/form1_program.sh $<TARGET_FILE:vantrel>)
    set_tests_properties(form1_program PROPERTIES TIMEOUT 120
        ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/form1_xvfb.supp)
endif()
