# The Options panel and the About box: alone, wired into the main window, and on a real X server.
foreach(test IN ITEMS options_panel_test about_box_test options_main_window_test)
    add_executable(${test} ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp)
    set_target_properties(${test} PROPERTIES AUTOMOC ON)
    target_link_libraries(${test} PRIVATE vantrel_ui Qt6::Test)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 60)
endforeach()

add_executable(options_x11_test ${CMAKE_CURRENT_SOURCE_DIR}/options_x11_test.cpp)
set_target_properties(options_x11_test PROPERTIES AUTOMOC ON)
target_link_libraries(options_x11_test PRIVATE vantrel_ui Qt6::Test)
add_test(NAME options_x11_test COMMAND ${VANTREL_WITH_XVFB} $<TARGET_FILE:options_x11_test>)
set_tests_properties(options_x11_test PROPERTIES TIMEOUT 60
    ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/options_x11.supp)
