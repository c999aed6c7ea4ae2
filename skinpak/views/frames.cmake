# The view frames' resources: toolbars with their images, the header icon.
foreach(art album_toolbar album_toolbar_disabled category_toolbar category_toolbar_disabled
            picture_toolbar picture_toolbar_disabled album_icon)
  tovemo_bitmap(${art}.bmp views/art/${art}.txt)
  list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${art}.bmp)
endforeach()
tovemo_toolbar(album_toolbar.bin 16x16 33101 33102)
tovemo_toolbar(category_toolbar.bin 16x16 33201)
tovemo_toolbar(picture_toolbar.bin 16x16 33302 0 33401 33402 0 32803 32804)
foreach(bin album_toolbar category_toolbar picture_toolbar)
  list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${bin}.bin)
endforeach()
list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/views/frames.rc
  ${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/frames_ids.h)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS "${SKINPAK_FRAMES_DEPENDS}")
