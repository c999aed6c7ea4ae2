# Imported targets for the cross-built dependencies of this target in
# TOVEMO_DEPS (tools/build.sh passes <cache>/<target>).
set(TOVEMO_DEPS /var/cache/tovemo-deps/${TOVEMO_TARGET} CACHE PATH "Cross-built dependencies of this target")

set(NSPR_ROOT ${TOVEMO_DEPS}/nspr-4.35)
if(NOT EXISTS ${NSPR_ROOT}/.stamp)
  message(FATAL_ERROR "NSPR is not built in ${NSPR_ROOT}: run tools/setup.sh")
endif()

# NSPR ships as its three DLLs beside ours.
foreach(lib nspr4 plc4 plds4)
  add_library(nspr::${lib} SHARED IMPORTED GLOBAL)
  set_target_properties(nspr::${lib} PROPERTIES
    IMPORTED_IMPLIB ${NSPR_ROOT}/lib/lib${lib}.a
    IMPORTED_LOCATION ${NSPR_ROOT}/lib/${lib}.dll
    INTERFACE_INCLUDE_DIRECTORIES ${NSPR_ROOT}/include/nspr)
  # NSPR's configuration header picks the processor from the MSVC-style names.
  if(TOVEMO_TARGET STREQUAL "x86_64")
    set_target_properties(nspr::${lib} PROPERTIES INTERFACE_COMPILE_DEFINITIONS _AMD64_)
  endif()
  file(COPY ${NSPR_ROOT}/lib/${lib}.dll DESTINATION ${TOVEMO_BIN})
endforeach()

set(CRYPTOPP_ROOT ${TOVEMO_DEPS}/cryptopp-8.7.0)
if(NOT EXISTS ${CRYPTOPP_ROOT}/.stamp)
  message(FATAL_ERROR "Crypto++ is not built in ${CRYPTOPP_ROOT}: run tools/setup.sh")
endif()
add_library(cryptopp STATIC IMPORTED GLOBAL)
set_target_properties(cryptopp PROPERTIES
  IMPORTED_LOCATION ${CRYPTOPP_ROOT}/lib/libcryptopp.a
  INTERFACE_INCLUDE_DIRECTORIES ${CRYPTOPP_ROOT}/include)

# cpp-httplib, header-only; the node's local connection server.
set(HTTPLIB_ROOT ${TOVEMO_DEPS}/cpp-httplib-0.11.4)
if(NOT EXISTS ${HTTPLIB_ROOT}/.stamp)
  message(FATAL_ERROR "cpp-httplib is not fetched into ${HTTPLIB_ROOT}: run tools/setup.sh")
endif()
add_library(httplib INTERFACE IMPORTED GLOBAL)
set_target_properties(httplib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${HTTPLIB_ROOT}/include
  INTERFACE_LINK_LIBRARIES ws2_32)

# SQLite (its amalgamation) and libjpeg-turbo (with SIMD): static libraries
# linked into the engine modules that use them.
set(SQLITE_ROOT ${TOVEMO_DEPS}/sqlite-3.40.1)
if(NOT EXISTS ${SQLITE_ROOT}/.stamp)
  message(FATAL_ERROR "SQLite is not built in ${SQLITE_ROOT}: run tools/setup.sh")
endif()
add_library(sqlite3 STATIC IMPORTED GLOBAL)
set_target_properties(sqlite3 PROPERTIES
  IMPORTED_LOCATION ${SQLITE_ROOT}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${SQLITE_ROOT}/include)

set(LIBJPEG_TURBO_ROOT ${TOVEMO_DEPS}/libjpeg-turbo-2.1.5)
if(NOT EXISTS ${LIBJPEG_TURBO_ROOT}/.stamp)
  message(FATAL_ERROR "libjpeg-turbo is not built in ${LIBJPEG_TURBO_ROOT}: run tools/setup.sh")
endif()
add_library(jpeg STATIC IMPORTED GLOBAL)
set_target_properties(jpeg PROPERTIES
  IMPORTED_LOCATION ${LIBJPEG_TURBO_ROOT}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${LIBJPEG_TURBO_ROOT}/include)
