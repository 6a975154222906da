# The pictures go into the modules as the premultiplied ARGB32 pixels Qt paints from, converted from the PNGs here at
# build time: showing a window decodes no PNG (EmbeddedPictures.h). The skin goes into the main window's module, the
# icon into both windowed modules; icon-48.png is for the desktop's icon theme only.
add_executable(vantrel_embed_pictures ${CMAKE_CURRENT_LIST_DIR}/EmbedPictures.cpp)
target_link_libraries(vantrel_embed_pictures PRIVATE Qt6::Gui)

# vantrel_embed_pictures(<target> <table> <pngs>...): the PNGs' pixels in <target>, as the table the function <table>
# gives.
function(vantrel_embed_pictures target table)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${table}.cpp)
    set_source_files_properties(${output} PROPERTIES SKIP_AUTOGEN ON)
    add_custom_command(OUTPUT ${output}
                       COMMAND vantrel_embed_pictures ${output} ${table} ${ARGN}
                       DEPENDS vantrel_embed_pictures ${ARGN}
                       COMMENT "Converting the pictures of ${table} to pixels")
    target_sources(${target} PRIVATE ${output})
endfunction()

set(vantrel_pictures ${CMAKE_CURRENT_LIST_DIR})
file(GLOB vantrel_skin CONFIGURE_DEPENDS ${vantrel_pictures}/*.png)
list(FILTER vantrel_skin EXCLUDE REGEX "/icon[^/]*\\.png$")
vantrel_embed_pictures(vantrel_ui SkinPictures ${vantrel_skin})
vantrel_embed_pictures(vantrel_application IconPictures ${vantrel_pictures}/icon.png ${vantrel_pictures}/icon@2x.png)
