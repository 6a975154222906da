# What an assistive tool finds in the three windows through Qt's accessibility interfaces.
vantrel_widget_test(AccessibilityTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/Form1Fixture.h)
