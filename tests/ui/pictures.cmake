# The skin's embedded pictures against the PNGs they are made from.
vantrel_widget_test(PicturesTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/PicturesTest.cpp)
target_compile_definitions(PicturesTest PRIVATE VANTREL_PICTURES_DIR="${PROJECT_SOURCE_DIR}/ui/pictures")
