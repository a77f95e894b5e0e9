if(LINKOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(LINKOR_FUZZ)
    # Coverage for the library code the fuzz targets reach. Clang 14 cannot
    # emit the indirect-call type check together with the coverage in a
    # coroutine ("Cannot represent a difference across sections"), so that
    # one check is left out; the other undefined-behaviour checks stay.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer, for the suites whose code runs on several threads at once
# (the demo server's workers, the context manager); it cannot be combined
# with AddressSanitizer, so it has a build tree of its own.
option(LINKOR_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(LINKOR_SANITIZE_THREAD)
    if(LINKOR_SANITIZE OR LINKOR_FUZZ)
        message(FATAL_ERROR "LINKOR_SANITIZE_THREAD cannot be combined with LINKOR_SANITIZE or "
                            "LINKOR_FUZZ: configure a build tree of its own.")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
