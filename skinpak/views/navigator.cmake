# The repository navigator's toolbar with its images.
tovemo_bitmap(navigator_toolbar.bmp views/art/navigator_toolbar.txt)
tovemo_toolbar(navigator_toolbar.bin 16x16 ID_NAVIGATOR_NEW_ALBUM 0 ID_NAVIGATOR_RENAME ID_NAVIGATOR_DELETE 0 ID_NAVIGATOR_EXPAND_ALL ID_NAVIGATOR_COLLAPSE_ALL)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS
  "${CMAKE_CURRENT_BINARY_DIR}/navigator_toolbar.bmp;${CMAKE_CURRENT_BINARY_DIR}/navigator_toolbar.bin;${CMAKE_CURRENT_SOURCE_DIR}/views/navigator.rc;${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/navigator_ids.h")
