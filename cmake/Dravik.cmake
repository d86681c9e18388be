# Build cost: every target of our own compiles as a unity build (batches of
# DRAVIK_UNITY_BATCH .cpp files per compiler run), so the JSON library, Qt and
# the record machinery are parsed and instantiated once per batch instead of
# once per file. The rule that follows: no two .cpp files of one target define
# file-local names (anonymous namespace, static) that clash. Configure with
# -DDRAVIK_UNITY_BUILD=OFF to build file by file; scripts/check-includes.sh
# checks that every library file includes what it uses.
option(DRAVIK_UNITY_BUILD "Compile each target in batches of files" ON)
set(DRAVIK_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)

# Time limit of one test. A sanitized build (scripts/run-tests.sh --sanitize)
# runs several times slower, so its tests get more time instead of being left
# out.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(DRAVIK_TEST_TIMEOUT 600)
else()
  set(DRAVIK_TEST_TIMEOUT 120)
endif()

function(dravik_unity target)
  if(DRAVIK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DRAVIK_UNITY_BATCH})
    # A .cpp included into the batch file counts as a header for this warning,
    # so every file-local type used by a coroutine frame or test would trip it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    get_target_property(sources ${target} SOURCES)
    foreach(s IN LISTS sources)
      get_filename_component(full ${s} ABSOLUTE)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${full})
      if(rel IN_LIST DRAVIK_UNITY_ALONE)
        set_source_files_properties(${s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# Test code compiles without optimisation and without debug information: it
# runs for seconds, and the optimiser and debug info were a fifth of the
# build's time. The libraries the tests link keep the build type's flags.
function(dravik_test_flags target)
  target_compile_options(${target} PRIVATE -O0 -g0)
  dravik_unity(${target})
endfunction()

# One static library per source folder. Sources are picked up from the folder
# (and the listed sub-folders), so adding a file needs no CMake edit.
#
#   dravik_library(NAME <target> [SUBDIRS a b] [DEPS ...] [RESOURCES qrc...])
function(dravik_library)
  cmake_parse_arguments(ARG "" "NAME" "SUBDIRS;DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.qrc)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    target_compile_options(${ARG_NAME} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    dravik_unity(${ARG_NAME})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per test folder: every *_test.cpp in it (and sub-folders
# listed) plus the shared test main. Each GoogleTest case becomes a CTest test.
#
#   dravik_tests(NAME <target> [SUBDIRS ...] [DEPS ...] [GUI | WIDGETS])
# WIDGETS: the application object the app itself makes (QApplication), for
# tests that run the app's composition root in process.
function(dravik_tests)
  cmake_parse_arguments(ARG "GUI;WIDGETS" "NAME;LABEL;TIMEOUT;COST" "SUBDIRS;DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  if(ARG_WIDGETS)
    target_link_libraries(${ARG_NAME} PRIVATE testmain_widgets)
  elseif(ARG_GUI)
    target_link_libraries(${ARG_NAME} PRIVATE testmain_gui)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE testmain_core)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  dravik_test_flags(${ARG_NAME})
  target_compile_definitions(${ARG_NAME} PRIVATE DRAVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" DRAVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # LABEL: a ctest label for every test of the target (ctest -L);
  # TIMEOUT: a longer limit than the suite's (a sanitized build keeps its own);
  # COST: the seconds one of its tests takes about, for a target of long tests.
  # ctest -j starts the costliest tests first, so a fresh build folder (CI's)
  # does not leave its longest tests, declared last, for the end of the run
  # with one core busy; once ctest has timed a run its own figures take over.
  set(extra_props)
  if(ARG_LABEL)
    list(APPEND extra_props LABELS ${ARG_LABEL})
  endif()
  if(ARG_COST)
    list(APPEND extra_props COST ${ARG_COST})
  endif()
  set(timeout ${DRAVIK_TEST_TIMEOUT})
  if(ARG_TIMEOUT AND ARG_TIMEOUT GREATER DRAVIK_TEST_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;DRAVIK_HOST_TOOLS_DIR=${CMAKE_BINARY_DIR}/host-standins"
               TIMEOUT ${timeout} ${extra_props})
endfunction()
