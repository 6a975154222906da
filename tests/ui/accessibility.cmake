# What an assistive tool finds in the three windows through Qt's accessibility interfaces.
vantrel_widget_test(accessibility_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_test.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/form1_fixture.h)
