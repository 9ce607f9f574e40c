# The Windows delivery: build/windows/brenik-tavrix-setup-VERSION-win64.zip with the programs
# (brenikctl.exe, brenik-setup.exe) and a README.txt for Windows users (target windows_zip).
set(_zip ${PROJECT_BINARY_DIR}/brenik-tavrix-setup-${PROJECT_VERSION}-win64.zip)
set(_stage ${PROJECT_BINARY_DIR}/zip/brenik-tavrix-setup-${PROJECT_VERSION}-win64)
# CR LF line ends for the text a Windows user opens.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
               ${PROJECT_BINARY_DIR}/README.txt COPYONLY)
file(READ ${PROJECT_BINARY_DIR}/README.txt _readme)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/README-crlf.txt CONTENT "${_readme}" @ONLY
     NEWLINE_STYLE CRLF)
add_custom_command(
    OUTPUT ${_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:brenikctl> ${_stage}/
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:brenik-setup> ${_stage}/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/README-crlf.txt ${_stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip brenik-tavrix-setup-${PROJECT_VERSION}-win64
    DEPENDS brenikctl brenik-setup ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
    COMMENT "Packing ${_zip}")
add_custom_target(windows_zip ALL DEPENDS ${_zip})
