# The window of one encoder run: its plain text and title rules, and the window over a real pseudo-terminal.
add_executable(console_text_tests EndNoticesTest.cpp TerminalTextTest.cpp WrittenFormatTest.cpp)
target_link_libraries(console_text_tests PRIVATE vantrel_console_text vantrel_test_main)
gtest_discover_tests(console_text_tests TEST_PREFIX "console." NO_PRETTY_VALUES PROPERTIES TIMEOUT 60)

vantrel_widget_test(ConsoleWindowTest SOURCES ConsoleWindowTest.cpp)
target_link_libraries(ConsoleWindowTest PRIVATE vantrel_console_window vantrel_test_support)
target_compile_definitions(ConsoleWindowTest PRIVATE
    VANTREL_CONSOLE_FAKE_ENCODER="${PROJECT_SOURCE_DIR}/tests/console/fake-encoder.sh"
    VANTREL_L3ENC="$<TARGET_FILE:vantrel-l3enc>")
add_dependencies(ConsoleWindowTest vantrel-l3enc)
