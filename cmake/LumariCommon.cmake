# Shared build settings and helper functions.

# ccache when it is there; -DCMAKE_CXX_COMPILER_LAUNCHER= (empty) turns it off,
# e.g. to time a clean build.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  if(NOT DEFINED CMAKE_C_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  endif()
  if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  endif()
endif()

add_compile_definitions(QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

# Precompiled headers: the Qt and standard headers nearly every unit uses.
option(LM_PCH "Use precompiled headers" OFF)
set(LM_PCH_HEADERS
  <QString> <QStringList> <QByteArray> <QHash> <QList> <QDateTime> <QObject>
  <algorithm> <functional> <memory> <optional> <vector> <map>)
function(lm_use_pch target)
  if(LM_PCH)
    target_precompile_headers(${target} PRIVATE ${LM_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# Unity builds: each library and test compiles its sources in batches, so the
# Qt, standard and GoogleTest headers are parsed once a batch instead of once
# a file. Sources of one target therefore share a translation unit: helpers
# local to a file need names of their own.
option(LM_UNITY "Compile the sources of libraries and tests in batches (unity build)" ON)
set(LM_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
function(lm_use_unity target)
  if(LM_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${LM_UNITY_BATCH_SIZE})
  endif()
endfunction()

# lm_add_subfolders([EXCEPT name...]) : adds every subfolder of the current
# folder that has a CMakeLists.txt, in name order, but the ones named.
function(lm_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${_dirs})
    get_filename_component(_name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT _name IN_LIST ARG_EXCEPT)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# lm_add_library(name SOURCES ... ) : a static library whose headers are found
# from the repository root, e.g. #include "platform/classes/Component.h".
function(lm_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  lm_use_pch(${name})
  lm_use_unity(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# lm_add_test(name SOURCES ... LIBS ... [PROPERTIES ...]) : one GoogleTest
# executable, its cases registered with CTest, run offscreen with a private
# runtime folder; PROPERTIES adds CTest properties to every case (fixtures,
# resource locks).
function(lm_add_test name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} lm_test_support_widgets GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} lm_test_support GTest::gtest GTest::gmock)
  endif()
  lm_use_pch(${name} <gtest/gtest.h>)
  lm_use_unity(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# lm_add_fuzzer(name SOURCES ... LIBS ...) : a libFuzzer target (LM_FUZZ builds only).
function(lm_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY LM_FUZZERS ${name})
endfunction()
