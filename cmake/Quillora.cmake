# Helpers shared by every folder.
#
# quillora_library(NAME FOLDER [MORE folder...] [DEPS ...] [EXCLUDE regex])
#   One static library from every .cpp under FOLDER and the MORE folders
#   (recursively), so that new files need no edit here. Its include root is the project root: code
#   includes "core/containers/Memory.h", "platform/nls/Nls.h" and so on.
function(quillora_library name folder)
  cmake_parse_arguments(QL "" "EXCLUDE" "DEPS;MORE" ${ARGN})
  set(srcs)
  foreach(f IN ITEMS ${folder} ${QL_MORE})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/${f}/*.cpp" "${PROJECT_SOURCE_DIR}/${f}/*.c")
    list(APPEND srcs ${found})
  endforeach()
  if(QL_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${QL_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${QL_DEPS})
  set_property(GLOBAL APPEND PROPERTY QUILLORA_LIBS ${name})
  if(QUILLORA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# quillora_test(NAME FOLDER [DEPS ...] [LABELS ...])
#   One GoogleTest executable from every .cpp under tests/FOLDER; each test
#   case becomes a CTest test. Every test runs with the project's own font
#   configuration and a private settings folder, never the user's.
function(quillora_test name folder)
  cmake_parse_arguments(QT "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${QT_DEPS} quillora_testsupport GTest::gtest GTest::gmock)
  if(NOT QT_LABELS)
    set(QT_LABELS unit)
  endif()
  # Every test also carries its executable's name as a label, so that a run
  # can pick the tests of some executables (ctest -L '^test_core$').
  set_property(DIRECTORY APPEND PROPERTY LABELS ${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${QT_LABELS}" ENVIRONMENT "${QUILLORA_TEST_ENV}")
endfunction()
