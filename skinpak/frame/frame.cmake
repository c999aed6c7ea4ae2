# The main frame's icons and the tray animation strip.
tovemo_bitmap(frame_icon.ico ${PROJECT_SOURCE_DIR}/tovemo/app/art/tovemo_icon.txt)
tovemo_bitmap(tray_online.ico frame/art/tray_online.txt)
tovemo_bitmap(tray_offline.ico frame/art/tray_offline.txt)
# The state icons hold every size drawn (16, 20, 24, 32); the animation has a
# strip for each.
tovemo_bitmap(tray_animation.bmp frame/art/tray_animation.txt 16)
tovemo_bitmap(tray_animation_20.bmp frame/art/tray_animation.txt 20)
tovemo_bitmap(tray_animation_24.bmp frame/art/tray_animation.txt 24)
tovemo_bitmap(tray_animation_32.bmp frame/art/tray_animation.txt 32)
foreach(art frame_icon.ico tray_online.ico tray_offline.ico tray_animation.bmp tray_animation_20.bmp
    tray_animation_24.bmp tray_animation_32.bmp)
  list(APPEND SKINPAK_FRAME_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${art})
endforeach()
list(APPEND SKINPAK_FRAME_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/frame/frame.rc
  ${CMAKE_CURRENT_SOURCE_DIR}/include/skinpak/frame_ids.h)
set_property(SOURCE ${skinpak_rc} APPEND PROPERTY OBJECT_DEPENDS "${SKINPAK_FRAME_DEPENDS}")
