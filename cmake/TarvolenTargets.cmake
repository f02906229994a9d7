# Warnings and sanitizers for our own targets only: JUCE, Eigen and the test frameworks stay as shipped.
set(TARVOLEN_SANITIZER_FLAGS "")
if(TARVOLEN_SANITIZE)
  list(JOIN TARVOLEN_SANITIZE "," _tarvolen_sanitizers)
  set(TARVOLEN_SANITIZER_FLAGS -fsanitize=${_tarvolen_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Sanitizer runtimes must reach every executable, including ones built from uninstrumented libraries.
  add_link_options(-fsanitize=${_tarvolen_sanitizers})
endif()

# What our code is told of the sanitizers it is built with: TARVOLEN_ADDRESS_SANITIZER where AddressSanitizer's
# runtime runs (its shadow rules out a limit of the address space, its quarantine keeps freed memory resident), and
# TARVOLEN_SANITIZER_ALLOCATOR where a sanitizer's allocator serves every allocation in place of glibc's.
set(TARVOLEN_SANITIZER_DEFINITIONS "")
if("address" IN_LIST TARVOLEN_SANITIZE)
  list(APPEND TARVOLEN_SANITIZER_DEFINITIONS TARVOLEN_ADDRESS_SANITIZER=1)
endif()
if("address" IN_LIST TARVOLEN_SANITIZE OR "thread" IN_LIST TARVOLEN_SANITIZE OR "memory" IN_LIST TARVOLEN_SANITIZE)
  list(APPEND TARVOLEN_SANITIZER_DEFINITIONS TARVOLEN_SANITIZER_ALLOCATOR=1)
endif()

# libFuzzer's coverage (what -fsanitize=fuzzer-no-link turns on) goes only into the fuzz targets' own files and
# the library files that read what a fuzzer feeds them (COVERS of tarvolen_add_fuzzer): that is where a fuzzer
# needs to see which branch an input took. Everywhere else it would only slow the sanitized tests (a call at every
# comparison of every DSP loop) and their compiles. Spelt out rather than as -fsanitize=fuzzer-no-link, which a
# precompiled header built without it refuses.
set(TARVOLEN_FUZZ_COVERAGE_FLAGS "")
if(TARVOLEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVOLEN_FUZZ needs clang (libFuzzer)")
  endif()
  set(TARVOLEN_FUZZ_COVERAGE_FLAGS
    -fsanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table,stack-depth)
endif()

# Real files made by others live in shared/testdata in a folder above the source tree.
set(TARVOLEN_TESTDATA_DIR "" CACHE PATH "Folder of the real captures and responses the tests read (found above the tree when empty)")
if(NOT TARVOLEN_TESTDATA_DIR)
  set(_tarvolen_search ${PROJECT_SOURCE_DIR})
  foreach(_level RANGE 6)
    get_filename_component(_tarvolen_search ${_tarvolen_search} DIRECTORY)
    if(EXISTS ${_tarvolen_search}/shared/testdata)
      set(TARVOLEN_TESTDATA_DIR ${_tarvolen_search}/shared/testdata)
      break()
    endif()
  endforeach()
endif()
if(NOT EXISTS "${TARVOLEN_TESTDATA_DIR}")
  message(WARNING "No shared/testdata folder above ${PROJECT_SOURCE_DIR}: the tests that read real captures and "
                  "responses will fail. Point -DTARVOLEN_TESTDATA_DIR at that folder.")
endif()

# Options for the test executables' own files in the optimised flavour. The code under test keeps the build type's
# level; a test file mostly instantiates JUCE components and GoogleTest's cases, which g++ takes about 1.6 times as
# long to compile at -O3 as at -O1, for nothing a test checks. -fexpensive-optimizations keeps -O2's contraction
# of multiply-adds, so that sums a test computes itself round as they did at -O3.
set(TARVOLEN_TEST_COMPILE_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(TARVOLEN_TEST_COMPILE_OPTIONS -O1 -fexpensive-optimizations)
endif()
# Test executables whose own code only drives views and the application (LIGHT in tarvolen_add_test) are not
# optimised at all in the optimised and address-sanitized flavours: the compiler spends about a third (g++) to half
# (clang, after the precompiled headers) of such a unit's compile optimising it, and their work runs in JUCE and the
# code under test, which keep their levels. Tests that compute signals or references of their own stay optimised:
# unoptimised under the sanitizer they run longer than their compile saves, and g++ would no longer contract their
# multiply-adds (clang forms them in its front end, at every level).
set(TARVOLEN_LIGHT_TEST_COMPILE_OPTIONS ${TARVOLEN_TEST_COMPILE_OPTIONS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release"
   OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND "address" IN_LIST TARVOLEN_SANITIZE)
  set(TARVOLEN_LIGHT_TEST_COMPILE_OPTIONS -O0)
endif()

# Files compiled several to a unit (CMake's unity build): most of a file's compile is the JUCE (and GoogleTest)
# headers it parses, about 10 to 17 s with g++, against a second or two for its own code; eight files in a unit
# pay for one parse. The files of one target therefore keep their file-local names apart. 0 or 1 compiles each file
# alone, for a developer who recompiles one file over and over.
set(TARVOLEN_UNITY_BATCH 8 CACHE STRING "Files of a target compiled together in one unit (0 or 1: each alone)")

# Compiles the target's files in units of TARVOLEN_UNITY_BATCH; ALONE names the files compiled each on its own (one
# whose file-local names another file of the target also uses, or that includes X11's macro-laden headers).
function(tarvolen_unity target)
  cmake_parse_arguments(U "" "" "ALONE" ${ARGN})
  if(TARVOLEN_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARVOLEN_UNITY_BATCH})
    set_source_files_properties(${U_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    # g++ takes each file a unit includes for a header, and warns of a class of external linkage (a test) built
    # on a type of the file's unnamed namespace (its fixture), which in a header other units would see differently.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Applies the project's warnings and sanitizers to one of our targets.
function(tarvolen_configure_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra ${TARVOLEN_SANITIZER_FLAGS})
  target_compile_definitions(${target} PRIVATE ${TARVOLEN_SANITIZER_DEFINITIONS})
endfunction()

# Precompiles JUCE's headers (and the further HEADERS given) for a target of several files. Parsing JUCE is most
# of each file's compile time. Clang reads a precompiled header lazily, so each file pays only for what it uses;
# g++ maps the whole image in for every file, which costs about what it saves, so the g++ flavour goes without.
# The header is made by tarvolen_share_precompiled_headers, once every target's libraries are known. A target of
# fewer than three files goes without unless ANY_SIZE: it would pay for making a header of its own, which only a
# target that comes after others compiled alike (a benchmark) is sure to find made already.
function(tarvolen_precompile target)
  cmake_parse_arguments(P "ANY_SIZE" "" "HEADERS" ${ARGN})
  get_target_property(_sources ${target} SOURCES)
  list(LENGTH _sources _count)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (P_ANY_SIZE OR _count GREATER_EQUAL 3))
    set_target_properties(${target} PROPERTIES TARVOLEN_PCH_HEADERS "${PROJECT_SOURCE_DIR}/cmake/TarvolenPch.h;${P_HEADERS}")
    set_property(GLOBAL APPEND PROPERTY TARVOLEN_PCH_TARGETS ${target})
    # Without the headers' times inside, a precompiled header the compiler cache hands back to another clone
    # (whose headers bear other times) is still accepted, and the files that read it are found in the cache.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# Sets `result` to whether `target` compiles with the usage requirements of `wanted`: whether it links it, or a
# target whose link interface passes it on (not one that links it privately, $<LINK_ONLY:...>).
function(tarvolen_compiles_with target wanted result)
  get_target_property(_pending ${target} LINK_LIBRARIES)
  set(_seen ${target})
  while(_pending)
    list(POP_FRONT _pending _current)
    # A name inside a generator expression such as $<LINK_LIBRARY:WHOLE_ARCHIVE,name> passes its requirements on.
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" _current "${_current}")
    if(_current IN_LIST _seen OR NOT TARGET ${_current})
      continue()
    endif()
    list(APPEND _seen ${_current})
    if(_current STREQUAL wanted)
      set(${result} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(_interface ${_current} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _pending ${_interface})
    endif()
  endwhile()
  set(${result} OFF PARENT_SCOPE)
endfunction()

# Makes the precompiled headers of the targets tarvolen_precompile named. Targets compiled alike (the same headers
# and options, and JUCE and the engine reached or not, which bring their definitions and instruction set) read the
# first one's header instead of making the same again: making one costs 9 to 12 CPU-seconds, for each of some twenty
# targets in a sanitized tree. Definitions of a target's own may differ from that first one's; clang accepts a
# macro the header was made without.
function(tarvolen_share_precompiled_headers)
  get_property(_targets GLOBAL PROPERTY TARVOLEN_PCH_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_headers ${_target} TARVOLEN_PCH_HEADERS)
    get_target_property(_options ${_target} COMPILE_OPTIONS)
    tarvolen_compiles_with(${_target} tarvolen_juce _juce)
    tarvolen_compiles_with(${_target} tarvolen_nam_code _engine)
    string(MD5 _kind "${_headers}|${_options}|${_juce}|${_engine}")
    get_property(_maker GLOBAL PROPERTY TARVOLEN_PCH_MAKER_${_kind})
    if(_maker)
      target_precompile_headers(${_target} REUSE_FROM ${_maker})
    else()
      target_precompile_headers(${_target} PRIVATE ${_headers})
      set_property(GLOBAL PROPERTY TARVOLEN_PCH_MAKER_${_kind} ${_target})
    endif()
  endforeach()
endfunction()

# A static library of one layer; sources are given relative to the calling directory.
function(tarvolen_add_library target)
  add_library(${target} STATIC ${ARGN})
  tarvolen_configure_target(${target})
  tarvolen_precompile(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A thread-sanitized tree builds the threaded tests alone: ThreadSanitizer's runtime brings its own operator new,
# which rules out the counting allocator, and the single-threaded tests have nothing for it to watch.
if("thread" IN_LIST TARVOLEN_SANITIZE)
  set(TARVOLEN_THREAD_TESTS_ONLY ON)
else()
  set(TARVOLEN_THREAD_TESTS_ONLY OFF)
endif()

# A GoogleTest executable; every test case becomes one ctest test. THREADS marks an executable of threaded
# tests: labelled "threads", gathered under the target tarvolen_thread_tests, and kept free of the counting
# allocator so that a thread-sanitized build links it. ALLOCATION_SOURCES use the counting allocator.
# PROPERTIES are further ctest properties of every test case (a RESOURCE_LOCK, say). ALONE: as for tarvolen_unity.
# LIGHT: the executable's own code does little work of its own (see TARVOLEN_LIGHT_TEST_COMPILE_OPTIONS).
# SUITES: one ctest test per GoogleTest suite ("Suite.*") instead of per case, for executables whose cases hold
# together in one process (no windows, language settings or audio devices). Starting and ending a sanitized test
# process costs 0.2 to 0.5 CPU-seconds (the leak checker's scan of the runtime's own 12 MB of globals at exit, the
# page faults of its shadow memory); a suite's failing case still names itself in the test's output.
function(tarvolen_add_test target)
  cmake_parse_arguments(T "THREADS;LIGHT;SUITES" "ON_SCREEN" "SOURCES;ALLOCATION_SOURCES;LIBS;PROPERTIES;ALONE" ${ARGN})
  if(TARVOLEN_THREAD_TESTS_ONLY AND NOT T_THREADS)
    return()
  endif()
  if(T_ALLOCATION_SOURCES)
    list(APPEND T_SOURCES ${T_ALLOCATION_SOURCES})
    list(APPEND T_LIBS tarvolen_test_allocations)
  endif()
  add_executable(${target} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TARVOLEN_TEST_TARGETS ${target})
  tarvolen_configure_target(${target})
  if(T_LIGHT)
    target_compile_options(${target} PRIVATE ${TARVOLEN_LIGHT_TEST_COMPILE_OPTIONS})
  else()
    target_compile_options(${target} PRIVATE ${TARVOLEN_TEST_COMPILE_OPTIONS})
  endif()
  tarvolen_unity(${target} ALONE ${T_ALONE})
  tarvolen_precompile(${target} HEADERS <gtest/gtest.h>)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if("address" IN_LIST TARVOLEN_SANITIZE)
    # A test executable is started once per case. Linked at a fixed address, the loader has no relocations to apply
    # to it (635,000 in the view tests, most of them the sanitizer's descriptions of globals), which took a sixth of
    # the 0.35 CPU-seconds of starting and ending one.
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  target_compile_definitions(${target} PRIVATE
    TARVOLEN_TESTDATA="${TARVOLEN_TESTDATA_DIR}")
  set(_properties TIMEOUT 900 ENVIRONMENT "JACK_NO_START_SERVER=1" ${T_PROPERTIES})
  if(T_THREADS)
    list(APPEND _properties LABELS threads)
    set_property(GLOBAL APPEND PROPERTY TARVOLEN_THREAD_TEST_TARGETS ${target})
  endif()
  if(T_ON_SCREEN)
    # Tests matching the ON_SCREEN filter show real windows and menus on the one display of the run. A JUCE menu
    # closes when none of its program's windows holds the keyboard focus, so such tests never run side by side.
    # One at a time, they are a chain: given a cost above the others', ctest starts them from the first and runs
    # the rest beside them, where left to the end they were minutes of a suite with one test running.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_ON_SCREEN}"
      PROPERTIES ${_properties})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_ON_SCREEN}"
      PROPERTIES ${_properties} RESOURCE_LOCK display_focus COST 100)
  elseif(T_SUITES)
    set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    file(GENERATE OUTPUT ${_include} CONTENT
      "set(TARVOLEN_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(TARVOLEN_LISTING [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt]==])
set(TARVOLEN_PROPERTIES [==[${_properties}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TarvolenSuiteTests.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
  endif()
endfunction()

# A libFuzzer target that also runs for a bounded time as a test of the sanitized suite. NESTED_SEEDS names
# seeds that nest 100,000 levels deep, the depth that once crashed JUCE's recursive parsers, so the fuzzer
# starts from there and its inputs may be as long: "json-array", "json-object", "xml", "settings" (XML inside a
# properties file) and "preset" (a preset whose "paths" nests, after the byte "1" that picks the preset reader's
# JSON path). SEED_FOLDER names a folder of the source tree whose files are seeds too (inputs that once crashed or
# hung a reader). COVERS names the library files (from the project's root, in the folder that defines their library or one
# below it) that read the fuzzer's input: they are compiled with libFuzzer's coverage, for every target that links them.
# One input that takes longer than INPUT_SECONDS (20 unless given) fails the run and is kept as a "timeout-" file
# beside the corpus: the run's own limit is checked only between inputs, so a reader that never ends would otherwise
# hold the test until ctest's timeout. RSS_LIMIT_MB (4096 unless given) bounds the memory, and any one allocation.
# SEED_DIRS are folders outside the tree whose files are read as seeds in place.
function(tarvolen_add_fuzzer target)
  cmake_parse_arguments(F "" "SECONDS;SEED_FOLDER;INPUT_SECONDS;RSS_LIMIT_MB" "SOURCES;LIBS;NESTED_SEEDS;COVERS;SEED_DIRS" ${ARGN})
  if(NOT TARVOLEN_FUZZ)
    return()
  endif()
  add_executable(${target} ${F_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TARVOLEN_TEST_TARGETS ${target})
  tarvolen_configure_target(${target})
  target_compile_options(${target} PRIVATE ${TARVOLEN_FUZZ_COVERAGE_FLAGS})
  foreach(_file IN LISTS F_COVERS)
    set(_file ${PROJECT_SOURCE_DIR}/${_file})
    get_filename_component(_folder ${_file} DIRECTORY)
    # The folder whose CMakeLists.txt defines the library: the file's own, or the nearest above it.
    while(NOT EXISTS ${_folder}/CMakeLists.txt)
      get_filename_component(_folder ${_folder} DIRECTORY)
    endwhile()
    # Set, not appended: two fuzzers may cover the same file.
    set_property(SOURCE ${_file} DIRECTORY ${_folder} PROPERTY COMPILE_OPTIONS ${TARVOLEN_FUZZ_COVERAGE_FLAGS})
  endforeach()
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
  set(_seeds)
  if(F_NESTED_SEEDS)
    set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/${target}_seeds)
    foreach(_kind IN LISTS F_NESTED_SEEDS)
      set(_before "")
      set(_after "")
      if(_kind STREQUAL "json-array")
        set(_open "[")
        set(_close "]")
      elseif(_kind STREQUAL "json-object")
        set(_open "{\"a\":")
        set(_close "}")
        set(_after "0")
      elseif(_kind STREQUAL "xml" OR _kind STREQUAL "settings")
        set(_open "<a>")
        set(_close "</a>")
        if(_kind STREQUAL "settings")
          set(_before "<PROPERTIES><VALUE name=\"audioSetup\">")
          set(_after "</VALUE></PROPERTIES>")
        endif()
      elseif(_kind STREQUAL "preset")
        set(_before "1{\"name\": \"Deep\", \"paths\": ")
        set(_open "[")
        set(_close "]")
        set(_after "}")
      else()
        message(FATAL_ERROR "unknown nested seed ${_kind}")
      endif()
      string(REPEAT "${_open}" 100000 _opening)
      string(REPEAT "${_close}" 100000 _closing)
      if(_kind STREQUAL "json-object")
        file(WRITE ${_seeds}/nested-${_kind} "${_before}${_opening}${_after}${_closing}")
      else()
        file(WRITE ${_seeds}/nested-${_kind} "${_before}${_opening}${_closing}${_after}")
      endif()
    endforeach()
  endif()
  if(F_SEED_FOLDER)
    list(APPEND _seeds ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEED_FOLDER})
  endif()
  foreach(_folder IN LISTS F_SEED_DIRS)
    if(EXISTS ${_folder})
      list(APPEND _seeds ${_folder})
    endif()
  endforeach()
  # Far above the slowest input seen under a loaded machine (the nested seeds, well under a second).
  if(NOT F_INPUT_SECONDS)
    set(F_INPUT_SECONDS 20)
  endif()
  if(NOT F_RSS_LIMIT_MB)
    set(F_RSS_LIMIT_MB 4096)
  endif()
  add_test(NAME ${target}
    COMMAND ${CMAKE_COMMAND} -E env JACK_NO_START_SERVER=1
            $<TARGET_FILE:${target}> -max_total_time=${F_SECONDS} -timeout=${F_INPUT_SECONDS} -rss_limit_mb=${F_RSS_LIMIT_MB}
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${target}- -print_final_stats=1 ${_corpus} ${_seeds})
  # A cost of its seconds starts it ahead of the short tests of a first run, so that it never runs last alone.
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED ${target}_corpus COST ${F_SECONDS})
  add_test(NAME ${target}_corpus_dir COMMAND ${CMAKE_COMMAND} -E make_directory ${_corpus})
  set_tests_properties(${target}_corpus_dir PROPERTIES FIXTURES_SETUP ${target}_corpus)
endfunction()
