# The file dialog, its name matching, the message box reporter and the application object.
foreach(test IN ITEMS chooser_names_test chooser_dialog_test chooser_application_test)
    vantrel_widget_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
endforeach()
