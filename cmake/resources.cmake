# Resources made by the scripts in tools/resgen at build time.
#   tovemo_bitmap(<output> <source> [<size>])  a .bmp or .ico from a drawing
#       source; a .bmp of the drawing <size> pixels high when it has several
#   tovemo_toolbar(<output> <WxH> <ids>) a binary toolbar resource (type 241)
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

function(tovemo_toolbar output size)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
    COMMAND ${PYTHON3} ${TOVEMO_RESGEN}/toolbar.py ${CMAKE_CURRENT_BINARY_DIR}/${output} ${size} ${ARGN}
    DEPENDS ${TOVEMO_RESGEN}/toolbar.py
    COMMENT "toolbar ${output}" VERBATIM)
endfunction()
