# Resources made by the scripts in tools/resgen at build time.
#   tovemo_bitmap(<output> <source> [<size>])  a .bmp or .ico from a drawing
#       source; a .bmp of the drawing <size> pixels high when it has several
#   tovemo_toolbar(<output> <WxH> <commands>) a binary toolbar resource (type
#       241); each command is a name from skinpak/include/skinpak/*_ids.h
#       (a number for a test's own toolbar), 0 for a separator
# The outputs go to the current binary folder; list them in OBJECT_DEPENDS of
# the resource script that includes them.
find_program(PYTHON3 NAMES python3 REQUIRED)
set(TOVEMO_RESGEN ${CMAKE_SOURCE_DIR}/tools/resgen)

function(tovemo_bitmap output source)
  get_filename_component(source_abs ${source} ABSOLUTE)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND ${PYTHON3} ${TOVEMO_RESGEN}/bitmap.py ${source_abs} ${CMAKE_CURRENT_BINARY_DIR}/${output} ${ARGN}
    DEPENDS ${source_abs} ${TOVEMO_RESGEN}/bitmap.py
    COMMENT "bitmap ${output}" VERBATIM)
endfunction()

# The number of a resource id from the skinpak headers, by its name.
function(tovemo_resource_id name out)
  file(GLOB headers ${CMAKE_SOURCE_DIR}/skinpak/include/skinpak/*_ids.h)
  foreach(header ${headers})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines REGEX "^#define ${name} +[0-9]+$")
    if(lines)
      string(REGEX REPLACE "^#define ${name} +" "" value "${lines}")
      set(${out} ${value} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no resource id named ${name} in skinpak/include/skinpak")
endfunction()

function(tovemo_toolbar output size)
  set(ids)
  foreach(command ${ARGN})
    if(command MATCHES "^[0-9]+$")
      list(APPEND ids ${command})
    else()
      tovemo_resource_id(${command} id)
      list(APPEND ids ${id})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND ${PYTHON3} ${TOVEMO_RESGEN}/toolbar.py ${CMAKE_CURRENT_BINARY_DIR}/${output} ${size} ${ids}
    DEPENDS ${TOVEMO_RESGEN}/toolbar.py
    COMMENT "toolbar ${output}" VERBATIM)
endfunction()
