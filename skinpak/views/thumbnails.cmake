# Made resources of views/thumbnails.rc (included by skinpak's CMakeLists).
tovemo_bitmap(thumbnail_toolbar.bmp art/thumbnail_toolbar.txt)
tovemo_bitmap(thumbnail_toolbar_disabled.bmp art/thumbnail_toolbar_disabled.txt)
tovemo_toolbar(thumbnail_toolbar.bin 16x16 ID_PICTURES_DROPDOWN 0 ID_SHARE_SELECTED ID_UNSHARE_SELECTED)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_BINARY_DIR}/thumbnail_toolbar.bmp
  ${CMAKE_CURRENT_BINARY_DIR}/thumbnail_toolbar_disabled.bmp
  ${CMAKE_CURRENT_BINARY_DIR}/thumbnail_toolbar.bin
  ${CMAKE_CURRENT_SOURCE_DIR}/views/thumbnails.rc
  ${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/thumbnails_ids.h)
