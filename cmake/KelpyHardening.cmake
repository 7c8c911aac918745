# Sanitizer and fuzzing builds, each in a build folder of its own:
#   -DKELPY_SANITIZE=address,undefined   the whole suite under ASan + UBSan
#   -DKELPY_SANITIZE=thread              the thread tests under TSan
#   -DKELPY_FUZZ=ON (clang only)         the libFuzzer targets of tests/fuzz
# Both are off by default, so the normal build is unchanged.

set(KELPY_SANITIZE "" CACHE STRING
    "Sanitizers for every target: address,undefined or thread (empty: none)")
option(KELPY_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)

if(KELPY_SANITIZE AND KELPY_FUZZ)
    message(FATAL_ERROR "KELPY_FUZZ brings its own sanitizers: leave KELPY_SANITIZE empty")
endif()

if(KELPY_SANITIZE)
    if(NOT KELPY_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
        message(FATAL_ERROR "KELPY_SANITIZE is address,undefined, address, undefined or thread")
    endif()
    add_compile_options(-fsanitize=${KELPY_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KELPY_SANITIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's flow analysis sees through the instrumentation poorly and warns
        # of "maybe uninitialized" inside libstdc++ (std::regex); the normal
        # build keeps the warning.
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    if(NOT KELPY_SANITIZE STREQUAL "thread")
        # Every finding fails the test that shows it.
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()

if(KELPY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KELPY_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # Coverage for the fuzzer in every library; the fuzz targets add the
    # fuzzer's own main (tests/fuzz).
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
