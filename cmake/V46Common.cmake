# Warnings, sanitizers and helpers shared by every directory.
add_compile_options(-Wall -Wextra)

if(V46_FUZZ)
  # Coverage feedback from every library, not only from the fuzz targets' own files:
  # without it libFuzzer mutates blind.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
if(V46_SANITIZE)
  add_compile_options(-fsanitize=${V46_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${V46_SANITIZE})
  if(V46_SANITIZE MATCHES "undefined")
    # The controller and file records are packed by design; x86-64 reads them unaligned
    # without harm, so the alignment check would only report every use of their fields.
    add_compile_options(-fno-sanitize=alignment)
  endif()
endif()

# Adds the subdirectory `dir` when the option `condition` is on; otherwise records it as left
# out on purpose, so that the check of the listed sources accepts its files.
macro(v46_add_subdirectory_if condition dir)
  if(${condition})
    add_subdirectory(${dir})
  else()
    v46_not_built(${dir})
  endif()
endmacro()

# Records files or directories of the calling directory that this configuration leaves out on
# purpose (an option off, a tool missing): the check of the listed sources accepts them.
function(v46_not_built)
  foreach(path ${ARGN})
    get_filename_component(path ${path} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY V46_NOT_BUILT ${path})
  endforeach()
endfunction()

# One GoogleTest executable of the listed sources.
# Usage: v46_gtest(NAME name SOURCES file... LIBS lib... [PROPERTIES prop value...])
function(v46_gtest)
  cmake_parse_arguments(T "" "NAME" "LIBS;PROPERTIES;SOURCES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Qt5::Core)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# One layer of the server: a static library of the listed sources. What links
# it sees its headers; it sees only the headers of the layers it links (`LINKS`), so an
# include that runs upwards does not compile. Its tests/ join when tests are built.
# Usage: v46_layer(NAME lib SOURCES file... LINKS lower-layer-or-library...)
function(v46_layer)
  cmake_parse_arguments(L "" "NAME" "SOURCES;LINKS" ${ARGN})
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${L_NAME} PUBLIC ${L_LINKS})
  v46_add_subdirectory_if(V46_TESTS tests)
endfunction()

# The options every program of an address sanitizer build starts with, linked into every
# target made after this file is included.
if(V46_SANITIZE MATCHES "address")
  add_library(v46_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizerdefaults.cpp)
  link_libraries(v46_sanitizer_defaults)
else()
  v46_not_built(${CMAKE_CURRENT_LIST_DIR}/sanitizerdefaults.cpp)
endif()
