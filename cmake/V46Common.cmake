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

# Adds every subdirectory of the calling directory that holds a CMakeLists.txt.
macro(v46_add_subdirectories)
  file(GLOB _v46_subs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_sub ${_v46_subs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_sub} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/CMakeLists.txt)
      add_subdirectory(${_sub})
    endif()
  endforeach()
endmacro()

# One GoogleTest executable from every *_test.cpp of the calling directory.
# Usage: v46_gtest(NAME name LIBS lib... [PROPERTIES prop value...])
function(v46_gtest)
  cmake_parse_arguments(T "" "NAME" "LIBS;PROPERTIES;SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs AND NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${_srcs} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Qt5::Core)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# One layer of the server: a static library of the calling directory's sources. What links
# it sees its headers; it sees only the headers of the layers it links (`LINKS`), so an
# include that runs upwards does not compile. Its tests/ join when tests are built.
# Usage: v46_layer(NAME lib LINKS lower-layer-or-library...)
function(v46_layer)
  cmake_parse_arguments(L "" "NAME" "LINKS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${L_NAME} STATIC ${_srcs})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${L_NAME} PUBLIC ${L_LINKS})
  if(V46_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()
