# Every warning is on; the presets and CI make them errors (a packager's default
# build keeps them warnings). The product itself has no exceptions and no RTTI.
option(MORVANE_WERROR "Treat warnings as errors" OFF)
set(MORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wformat-security)
if(MORVANE_WERROR)
    list(APPEND MORVANE_WARNINGS -Werror)
endif()

function(morvane_product_options target)
    target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS} -fno-exceptions -fno-rtti)
endfunction()

function(morvane_test_options target)
    target_compile_options(${target} PRIVATE ${MORVANE_WARNINGS})
endfunction()

if(MORVANE_SANITIZE)
    # The vptr check needs RTTI, which the product is built without.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
