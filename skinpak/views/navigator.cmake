# The repository navigator's toolbar with its images.
tovemo_bitmap(navigator_toolbar.bmp views/art/navigator_toolbar.txt)
tovemo_toolbar(navigator_toolbar.bin 16x16 33005 0 33011 33008 0 33009 33010)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS
  "${CMAKE_CURRENT_BINARY_DIR}/navigator_toolbar.bmp;${CMAKE_CURRENT_BINARY_DIR}/navigator_toolbar.bin;${CMAKE_CURRENT_SOURCE_DIR}/views/navigator.rc;${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/navigator_ids.h")
