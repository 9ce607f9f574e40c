# The Windows delivery, made from one staged folder (build/windows/zip/NAME):
#   build/windows/brenik-tavrix-setup-VERSION-win64.zip            the folder as a zip (windows_zip)
#   build/windows/brenik-tavrix-setup-VERSION-win64-setup.exe      the installer (windows_installer,
#                                                                  packaging/windows/installer.nsi)
# The folder holds the programs, README.txt and licenses\: the project's licence and the notices
# of what the programs are linked with (the GCC runtime, the mingw-w64 runtime with winpthreads,
# and libjpeg-turbo in the window). Texts get CR LF line ends for Windows users; the programs are
# shipped without their symbols and debugging sections (build/windows/bin keeps them).
set(_name brenik-tavrix-setup-${PROJECT_VERSION}-win64)
set(_zip ${PROJECT_BINARY_DIR}/${_name}.zip)
set(_installer ${PROJECT_BINARY_DIR}/${_name}-setup.exe)
set(_stage ${PROJECT_BINARY_DIR}/zip/${_name})
set(_stamp ${PROJECT_BINARY_DIR}/zip/staged.stamp)
set(_crlf ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/CrlfCopy.cmake)
if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "no strip program for the Windows build (binutils-mingw-w64-x86-64)")
endif()

# The project's licence: the licence paragraph of the Debian copyright file.
set(_copyright ${PROJECT_SOURCE_DIR}/packaging/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_copyright})
file(STRINGS ${_copyright} _lines)
set(_licence "")
set(_in FALSE)
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^License: ")
        set(_in TRUE)
    elseif(_in AND _line MATCHES "^ \\.$")
        string(APPEND _licence "\r\n")
    elseif(_in AND _line MATCHES "^ (.*)$")
        string(APPEND _licence "${CMAKE_MATCH_1}\r\n")
    else()
        set(_in FALSE)
    endif()
endforeach()
if(_licence STREQUAL "")
    message(FATAL_ERROR "${_copyright} has no licence paragraph")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/licence.txt "${_licence}")

# The notices of the static runtime, as the compiler's packages carry them.
set(_gcc_notice /usr/share/doc/gcc-mingw-w64-base/copyright)
set(_mingw_notice /usr/share/doc/mingw-w64-common/copyright)
foreach(_f ${_gcc_notice} ${_mingw_notice})
    if(NOT EXISTS ${_f})
        message(FATAL_ERROR "${_f} is missing: the Windows delivery ships it as a licence notice "
                            "(reinstall the package that owns it)")
    endif()
endforeach()

set(_stage_commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/licenses
    COMMAND ${CMAKE_STRIP} -o ${_stage}/brenikctl.exe $<TARGET_FILE:brenikctl>
    COMMAND ${_crlf} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${_stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/licence.txt
            ${_stage}/licenses/Brenik-Tavrix-Setup.txt
    COMMAND ${_crlf} ${_gcc_notice} ${_stage}/licenses/gcc-runtime.txt
    COMMAND ${_crlf} ${_mingw_notice} ${_stage}/licenses/mingw-w64-runtime-and-winpthreads.txt)
set(_stage_depends brenikctl ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
    ${PROJECT_BINARY_DIR}/licence.txt ${_gcc_notice} ${_mingw_notice})

# The window, with the notices of the libjpeg-turbo it links (cmake/LibjpegWindows.cmake).
if(TARGET brenik-setup)
    list(APPEND _stage_commands
         COMMAND ${CMAKE_STRIP} -o ${_stage}/brenik-setup.exe $<TARGET_FILE:brenik-setup>
         COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/licenses/libjpeg-turbo
         COMMAND ${_crlf} ${BRENIK_JPEG_NOTICES}/LICENSE.md
                 ${_stage}/licenses/libjpeg-turbo/LICENSE.md
         COMMAND ${_crlf} ${BRENIK_JPEG_NOTICES}/README.ijg
                 ${_stage}/licenses/libjpeg-turbo/README.ijg)
    list(APPEND _stage_depends brenik-setup ${BRENIK_JPEG_NOTICES}/LICENSE.md
         ${BRENIK_JPEG_NOTICES}/README.ijg)
endif()

add_custom_command(
    OUTPUT ${_stamp}
    ${_stage_commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${_stage_depends} ${PROJECT_SOURCE_DIR}/cmake/CrlfCopy.cmake
    COMMENT "Staging ${_stage}")

add_custom_command(
    OUTPUT ${_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip ${_name}
    DEPENDS ${_stamp}
    COMMENT "Packing ${_zip}")
add_custom_target(windows_zip ALL DEPENDS ${_zip})

# The installer lists the window among its files: it is made once the window is built here.
if(TARGET brenik-setup)
    find_program(BRENIK_MAKENSIS makensis REQUIRED)
    # The name of the single-copy guard's mapping, as the programs spell it.
    file(STRINGS ${PROJECT_SOURCE_DIR}/core/instance_guard.h _guid REGEX "kInstanceGuardGuid =")
    if(NOT _guid MATCHES "\"({[-0-9A-F]+})\"")
        message(FATAL_ERROR "no guard name in core/instance_guard.h")
    endif()
    set(_guard_name ${CMAKE_MATCH_1})
    set(_nsi ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi)
    add_custom_command(
        OUTPUT ${_installer}
        COMMAND ${BRENIK_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
                -DSTAGE=${_stage} -DOUTFILE=${_installer} -DGUARD_NAME=${_guard_name} ${_nsi}
        DEPENDS ${_stamp} ${_nsi} ${PROJECT_SOURCE_DIR}/core/instance_guard.h
        COMMENT "Making ${_installer}")
    add_custom_target(windows_installer ALL DEPENDS ${_installer})

    # The installer under Wine, in a prefix of its own: silent install, installs over a copy
    # and into another folder, refusal while a copy runs, silent uninstall
    # (scripts/test-windows.sh installer; its stand-ins are in tests/win32/).
    if(BRENIK_BUILD_TESTS)
        add_test(NAME WineInstaller
                 COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-windows.sh installer ${_installer}
                         ${_stage} $<TARGET_FILE:guard_holder> $<TARGET_FILE:command_recorder>)
        set_tests_properties(WineInstaller PROPERTIES LABELS core)
    endif()
else()
    message(STATUS "No brenik-setup target: the Windows installer is not made")
endif()
