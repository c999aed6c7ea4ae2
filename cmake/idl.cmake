# tovemo_idl(<var-prefix> <file.idl>): compiles an IDL file with widl into a
# type library, a header and an interface-ID source in the build tree.
# Sets <prefix>_TLB, <prefix>_HEADER, <prefix>_IID_SOURCE and <prefix>_DIR.
find_program(WIDL NAMES ${TOOLCHAIN_PREFIX}-widl widl REQUIRED)
set(WIDL_INCLUDE_DIR /usr/include/wine/wine/windows CACHE PATH "IDL files of the Windows SDK interfaces")
if(TOVEMO_TARGET STREQUAL "i686")
  set(WIDL_TLB_DIR /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH "Folder of stdole2.tlb")
  set(WIDL_ARCH --win32)
else()
  set(WIDL_TLB_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Folder of stdole2.tlb")
  set(WIDL_ARCH --win64)
endif()

function(tovemo_idl prefix idl)
  get_filename_component(idl_abs ${idl} ABSOLUTE)
  get_filename_component(name ${idl} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/idl)
  file(MAKE_DIRECTORY ${out})
  set(flags ${WIDL_ARCH} -I${WIDL_INCLUDE_DIR} -I${CMAKE_CURRENT_SOURCE_DIR} -L${WIDL_TLB_DIR})
  add_custom_command(
    OUTPUT ${out}/${name}.tlb ${out}/${name}.h ${out}/${name}_i.c
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/widl-strict.sh ${WIDL} ${flags} -t -o ${out}/${name}.tlb ${idl_abs}
    COMMAND ${WIDL} ${flags} -h -o ${out}/${name}.h ${idl_abs}
    COMMAND ${WIDL} ${flags} -u -o ${out}/${name}_i.c ${idl_abs}
    DEPENDS ${idl_abs}
    COMMENT "widl ${name}.idl"
    VERBATIM)
  set(${prefix}_TLB ${out}/${name}.tlb PARENT_SCOPE)
  set(${prefix}_HEADER ${out}/${name}.h PARENT_SCOPE)
  set(${prefix}_IID_SOURCE ${out}/${name}_i.c PARENT_SCOPE)
  set(${prefix}_DIR ${out} PARENT_SCOPE)
endfunction()
