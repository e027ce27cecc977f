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
  set_property(GLOBAL APPEND PROPERTY QUILLORA_UNITY_TARGETS ${name})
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
  set_property(GLOBAL APPEND PROPERTY QUILLORA_UNITY_TARGETS ${name})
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

# Unity build (QUILLORA_UNITY, on by default): the .cpp files of every library
# and test program are compiled in batches, each batch one translation unit
# that includes up to QUILLORA_UNITY_BATCH files of one folder, so that the
# headers they share are read and compiled once a batch. A batch is a file
# build/<kind>/unity/<target>/<folder>_<n>.cpp that includes its sources by
# their path from the root ("ui/shell/DocBar.cpp"), the same in every clone,
# so that ccache finds a batch that another checkout compiled. Files are taken
# in order of their path, folder by folder: a new file changes the batches of
# its own folder only. Because a batch is one translation unit, names that
# are local to a file (an anonymous namespace, a static function) must not be
# repeated in another file of the same folder.
set(QUILLORA_UNITY_BATCH 16 CACHE STRING "Most source files in one unity batch")
# A regular expression that limits the unity build to the targets it matches
# (empty: every target), to look at one part of the tree in batches while the
# rest compiles file by file.
set(QUILLORA_UNITY_ONLY "" CACHE STRING "Targets compiled in unity batches (regular expression; empty: all)")

function(quillora_unity_batches target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(kept)
  set(rels)
  foreach(src IN LISTS srcs)
    if(src MATCHES "^\\$<")
      list(APPEND kept "${src}")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${target_dir}/${src}")
    endif()
    cmake_path(NORMAL_PATH src)
    # Generated sources (under the build folder) keep their own translation unit.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${src}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${src}" NORMALIZE in_build)
    if(in_build)
      set(in_tree FALSE)
    endif()
    if(in_tree AND src MATCHES "\\.cpp$")
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
      list(APPEND rels "${rel}")
    else()
      list(APPEND kept "${src}")
    endif()
  endforeach()
  list(LENGTH rels count)
  if(count LESS 2)
    return()
  endif()
  list(REMOVE_DUPLICATES rels)
  list(SORT rels)
  set(out_dir "${PROJECT_BINARY_DIR}/unity/${target}")
  set(batches)
  set(folder "")
  set(n 0)
  set(in_batch 0)
  set(text "")
  foreach(rel IN LISTS rels)
    cmake_path(GET rel PARENT_PATH dir)
    if(NOT dir STREQUAL folder OR in_batch EQUAL QUILLORA_UNITY_BATCH)
      if(in_batch GREATER 0)
        quillora_unity_write("${out_dir}" "${folder}" ${n} "${text}" batch)
        list(APPEND batches "${batch}")
      endif()
      if(NOT dir STREQUAL folder)
        set(n 0)
      endif()
      math(EXPR n "${n} + 1")
      set(folder "${dir}")
      set(in_batch 0)
      set(text "// Generated: one unity batch of ${target}.\n")
    endif()
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
  endforeach()
  quillora_unity_write("${out_dir}" "${folder}" ${n} "${text}" batch)
  list(APPEND batches "${batch}")
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  # GCC warns of a class whose base is in an anonymous namespace (a test of a
  # file-local fixture) when the class is not in the main file, as it would be
  # in a header; in a batch every file is an included one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "-Wno-subobject-linkage")
  endif()
  # The batches include their sources from the root.
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# Writes one batch, leaving an unchanged file untouched (so that a new
# configure does not rebuild it), and returns its path in OUT.
function(quillora_unity_write out_dir folder n text out)
  string(REPLACE "/" "_" stem "${folder}")
  set(path "${out_dir}/${stem}_${n}.cpp")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Called once the whole tree is configured, when targets have all their sources.
function(quillora_unity_apply)
  if(NOT QUILLORA_UNITY)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY QUILLORA_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    if(QUILLORA_UNITY_ONLY AND NOT target MATCHES "${QUILLORA_UNITY_ONLY}")
      continue()
    endif()
    quillora_unity_batches(${target})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL quillora_unity_apply)
