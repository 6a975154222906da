# The skin's pictures go into the window library as the premultiplied ARGB32 pixels Qt paints from, converted from
# the PNGs here at build time: showing the main window decodes no PNG (LoadPicture in ui/Picture.cpp).
file(GLOB vantrel_picture_pngs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.png)
add_executable(vantrel_embed_pictures ${CMAKE_CURRENT_LIST_DIR}/EmbedPictures.cpp)
target_link_libraries(vantrel_embed_pictures PRIVATE Qt6::Gui)
set(vantrel_embedded_pictures ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedPictures.cpp)
set_source_files_properties(${vantrel_embedded_pictures} PROPERTIES SKIP_AUTOGEN ON)
add_custom_command(OUTPUT ${vantrel_embedded_pictures}
                   COMMAND vantrel_embed_pictures ${vantrel_embedded_pictures} ${vantrel_picture_pngs}
                   DEPENDS vantrel_embed_pictures ${vantrel_picture_pngs}
                   COMMENT "Converting the skin's pictures to pixels")
target_sources(vantrel_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EmbeddedPictures.h ${vantrel_embedded_pictures})
