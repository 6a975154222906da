# The file dialog, its name matching, the message box reporter and the application object.
foreach(test IN ITEMS ChooserNames ChooserDialog ChooserDrops ChooserApplication)
    vantrel_widget_test(${test}Test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}Test.cpp ${CMAKE_CURRENT_LIST_DIR}/Answerer.h
                        ${CMAKE_CURRENT_LIST_DIR}/DragAndDrop.h)
endforeach()
