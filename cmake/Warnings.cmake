# Warnings for every target of this project.
function(brenik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(MINGW)
        # GCC 12 gives false -Wrestrict warnings inside std::string for mingw-w64.
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()
