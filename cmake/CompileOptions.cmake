# Every warning is on; the presets and CI make them errors (a packager's default
# build keeps them warnings). The product itself has no exceptions and no RTTI.
option(MORVANE_WERROR "Treat warnings as errors" OFF)
set(MORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wformat-security)
if(MORVANE_WERROR)
    list(APPEND MORVANE_WARNINGS -Werror)
endif()

# On Linux each function and object gets a section of its own, so that the link keeps
# only what is reached: the resident program pays for no code it never calls.
function(morvane_product_options target)
    target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS} -fno-exceptions -fno-rtti)
    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
        target_link_options(${target} PRIVATE -Wl,--gc-sections)
    endif()
endfunction()

function(morvane_test_options target)
    target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS})
endfunction()

if(MORVANE_SANITIZE)
    # The vptr check needs RTTI, which the product is built without.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
