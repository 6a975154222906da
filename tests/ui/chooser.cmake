# The file dialog, its name matching, the message box reporter and the application object.
foreach(test IN ITEMS ChooserNames ChooserDialog ChooserApplication)
    vantrel_widget_test(${test}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}Test.cpp)
endforeach()
