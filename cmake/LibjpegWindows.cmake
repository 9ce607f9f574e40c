# libjpeg for the Windows build: Debian has no mingw build of it, so libjpeg-turbo is built from
# Debian's source package of the release the Linux build links (same version, same pixels) into
# the build folder, once; FindJPEG then finds it there. Its licence notices ship with the programs.
set(BRENIK_JPEG_PREFIX ${PROJECT_BINARY_DIR}/deps/libjpeg)
if(NOT EXISTS ${BRENIK_JPEG_PREFIX}/lib/libjpeg.a)
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-libjpeg-mingw.sh ${BRENIK_JPEG_PREFIX}
                ${PROJECT_BINARY_DIR}/deps/libjpeg-work ${CMAKE_TOOLCHAIN_FILE}
        RESULT_VARIABLE _jpeg_rc)
    if(NOT _jpeg_rc EQUAL 0)
        message(FATAL_ERROR "libjpeg-turbo for Windows could not be built (see "
                            "${PROJECT_BINARY_DIR}/deps/libjpeg-work/*.log)")
    endif()
endif()
set(JPEG_INCLUDE_DIR ${BRENIK_JPEG_PREFIX}/include CACHE PATH "" FORCE)
set(JPEG_LIBRARY_RELEASE ${BRENIK_JPEG_PREFIX}/lib/libjpeg.a CACHE FILEPATH "" FORCE)
set(BRENIK_JPEG_NOTICES ${BRENIK_JPEG_PREFIX}/share/doc/libjpeg-turbo)
