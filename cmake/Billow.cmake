function(billow_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
    if(BILLOW_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
        # GCC 12 reports std::string concatenations of a known-length literal as out-of-bounds
        # copies (false positives that come and go with inlining and with the length of the
        # checkout's path); they stay warnings so that no clone fails for where it lives.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
           AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
                                                     -Wno-error=stringop-overflow)
        endif()
    endif()
endfunction()

# billow_library(NAME [DIR dir] [EXCLUDE regex...] [DEPS targets...])
# A shared library made of every .cpp below DIR (default: the current folder).
function(billow_library name)
    cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT srcs)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} SHARED ${srcs})
    # Calls inside a library go straight to its own functions instead of through the PLT:
    # nothing here replaces a library's functions from outside.
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    billow_warnings(${name})
endfunction()

# billow_test(NAME DIR dir LABEL label [DEPS targets...])
# One GoogleTest program made of every .cpp below DIR, its cases registered with CTest.
function(billow_test name)
    cmake_parse_arguments(ARG "" "DIR;LABEL;TIMEOUT" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # Instrumented programs run several times slower; the limits are there to catch hangs.
    if(CMAKE_CXX_FLAGS MATCHES "sanitize=(address|thread)")
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE BILLOW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               BILLOW_BINARY_DIR="${CMAKE_BINARY_DIR}")
    billow_warnings(${name})
    set(env "")
    # Opening a window loads the system's OpenGL driver and D-Bus, which keep allocations until
    # exit and are unloaded before the leak check runs (so their frames cannot be named or
    # suppressed). Programs that open windows check for leaks in the headless tests only.
    if(CMAKE_CXX_FLAGS MATCHES "sanitize=address" AND ARG_LABEL MATCHES "^(visual|scenario)$")
        set(env ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
    # NO_PRETTY_VALUES: a case's name is its name generator's, never the bytes of its value
    # (which hold pointers and change from build to build).
    gtest_discover_tests(${name}
        NO_PRETTY_VALUES
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${env}
        DISCOVERY_TIMEOUT 60)
endfunction()
