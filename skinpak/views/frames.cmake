# The view frames' resources: toolbars with their images, the header icon.
foreach(art album_toolbar album_toolbar_disabled category_toolbar category_toolbar_disabled
            picture_toolbar picture_toolbar_disabled album_icon)
  tovemo_bitmap(${art}.bmp views/art/${art}.txt)
  list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${art}.bmp)
endforeach()
tovemo_toolbar(album_toolbar.bin 16x16 ID_ALBUM_CHECK_LOCATION ID_ALBUM_CHANGE_LOCATION)
tovemo_toolbar(category_toolbar.bin 16x16 ID_CATEGORY_UPDATE)
tovemo_toolbar(picture_toolbar.bin 16x16 ID_PICTURES_DROPDOWN 0 ID_INFO_PAGE_1 ID_INFO_PAGE_2 0 ID_SHARE_SELECTED ID_UNSHARE_SELECTED)
foreach(bin album_toolbar category_toolbar picture_toolbar)
  list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${bin}.bin)
endforeach()
list(APPEND SKINPAK_FRAMES_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/views/frames.rc
  ${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/frames_ids.h)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS "${SKINPAK_FRAMES_DEPENDS}")
