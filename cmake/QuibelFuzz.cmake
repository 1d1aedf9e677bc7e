# The fuzz build (QUIBEL_FUZZ): the libraries that read outside bytes and a
# fuzz target for each reader (fuzz/), under the address and undefined-
# behaviour checkers, driven by clang's libFuzzer.
#
# The sources are compiled by GCC, not clang: their literals become code page
# 932 bytes (-fexec-charset=CP932), and clang writes literals in UTF-8 only.
# GCC's coverage instrumentation (a call at each basic block and at each
# comparison) feeds libFuzzer through fuzz/support/FuzzCoverage.cpp, since
# libFuzzer no longer takes that call itself: the linker hands every call of
# __sanitizer_cov_trace_pc to the bridge (--wrap), which counts the edges in
# counters that libFuzzer reads as it reads clang's.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "QUIBEL_FUZZ builds with GCC: the sources' literals are code page 932 "
                        "(-fexec-charset=CP932), which clang cannot write")
endif()

# libFuzzer's archive with its main, from the clang runtime package
# (libclang-rt-dev): the newest version installed.
if(NOT QUIBEL_LIBFUZZER)
    file(GLOB candidates
         /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a
         /usr/lib/llvm-*/lib/clang/*/lib/x86_64-pc-linux-gnu/libclang_rt.fuzzer.a)
    list(SORT candidates COMPARE NATURAL ORDER DESCENDING)
    list(LENGTH candidates count)
    if(count EQUAL 0)
        message(FATAL_ERROR "QUIBEL_FUZZ needs libFuzzer (libclang_rt.fuzzer): install "
                            "libclang-rt-dev (tools/install-deps.sh does), or name the archive "
                            "with -DQUIBEL_LIBFUZZER=<path>")
    endif()
    list(GET candidates 0 found)
    set(QUIBEL_LIBFUZZER ${found} CACHE FILEPATH "libFuzzer's archive with its main" FORCE)
endif()
message(STATUS "libFuzzer: ${QUIBEL_LIBFUZZER}")

# Optimised enough to fuzz fast, with the standard library's own range checks,
# which find a read past a string's end that stays inside its buffer.
add_compile_options(-O1 -g -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS
                    -fsanitize=address,undefined -fno-sanitize-recover=undefined
                    -fsanitize-coverage=trace-pc,trace-cmp)
add_link_options(-fsanitize=address,undefined -Wl,--wrap=__sanitizer_cov_trace_pc)
