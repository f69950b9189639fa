# Helpers for test and benchmark executables.

set(PROJECT_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)

# A fontconfig configuration for tests that draw text: it sees only the fonts
# the setup script installs, whatever else the machine has.
set(PROJECT_TEST_FONTCONFIG ${CMAKE_BINARY_DIR}/tests/fonts/fonts.conf)
configure_file(${CMAKE_SOURCE_DIR}/tests/fonts/fonts.conf.in ${PROJECT_TEST_FONTCONFIG} @ONLY)

# project_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [FONTS] [TIMEOUT <seconds>])
# Builds a GoogleTest executable and registers its cases with CTest. The cases
# run with the test data folder in TEST_DATA_DIR; GUI tests run offscreen;
# FONTS tests see the fonts of PROJECT_TEST_FONTCONFIG only. Each case fails
# when it runs longer than TIMEOUT seconds (default 300), so a hang shows up as
# a failure instead of stalling the run.
function(project_add_test name)
  cmake_parse_arguments(ARG "GUI;FONTS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The shared entry sets the language and, for GUI tests, the Qt platform.
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TEST_DATA_DIR="${PROJECT_TEST_DATA_DIR}"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE PROJECT_GUI_TEST=1)
  endif()
  # Test discovery splits lists, so ENVIRONMENT holds one entry; the language
  # and the Qt platform are set by TestMain.cpp, the font configuration through
  # its own property.
  set(env "TEST_DATA_DIR=${PROJECT_TEST_DATA_DIR}")
  set(fonts_env "")
  if(ARG_FONTS)
    set(fonts_env ENVIRONMENT_MODIFICATION "FONTCONFIG_FILE=set:${PROJECT_TEST_FONTCONFIG}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "${env}" ${fonts_env} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# project_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
# Builds a Google Benchmark executable; the test command builds it but does not run it.
function(project_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# project_add_fuzzer(<name> SOURCES <entry files...> LIBS <library targets...> [LINK <targets...>])
# With clang only: a libFuzzer executable of the entry and the sources of the
# given libraries, compiled again with coverage instrumentation and the
# sanitizers; LINK names what those libraries link from outside the project.
# Pixel loops named in fuzz/coverage-ignore.txt get no coverage instrumentation.
function(project_add_fuzzer name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LINK" ${ARGN})
  set(sources ${ARG_SOURCES})
  set(includes "")
  foreach(lib ${ARG_LIBS})
    get_target_property(lib_dir ${lib} SOURCE_DIR)
    get_target_property(lib_sources ${lib} SOURCES)
    foreach(src ${lib_sources})
      if(NOT IS_ABSOLUTE ${src})
        set(src ${lib_dir}/${src})
      endif()
      list(APPEND sources ${src})
    endforeach()
    list(APPEND includes ${lib_dir}/include ${lib_dir}/src)
  endforeach()
  # Geometry, stroking, rasterizing and the SVG drawing code keep edge
  # coverage but not comparison tracing: their comparisons are arithmetic on
  # coordinates, which the fuzzer cannot steer by, and tracing them doubled
  # the cost of a run. Parsers keep it, where it finds keywords and numbers.
  foreach(src ${sources})
    if(src MATCHES "/engine/(vector|svg/drawing)/")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${includes})
  # The raster byte tables are built by the compiler: clang needs more steps.
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fconstexpr-steps=20000000
    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
