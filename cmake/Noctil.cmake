# Helpers shared by every folder of the build.

# Warnings that hold for all of our own code.
set(NOCTIL_WARNINGS -Wall -Wextra -Werror)

# Every library registers itself here, so that the program and the tests
# can link all of them as one group (the libraries call each other in both
# directions, as the design's neighbouring services do).
set_property(GLOBAL PROPERTY NOCTIL_LIBRARIES "")

# noctil_library(<name> [DEPS <targets>...])
# Builds the *.cpp files of the current folder into the static library
# <name>. A folder without sources gets no library.
function(noctil_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${NOCTIL_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/include ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY NOCTIL_LIBRARIES ${name})
endfunction()

# noctil_link_all(<target>): links every registered library into <target>.
# Called at the end of the top-level configure step (see src/CMakeLists.txt),
# when every library is known.
function(noctil_link_all target)
  get_property(libs GLOBAL PROPERTY NOCTIL_LIBRARIES)
  if(libs)
    string(REPLACE ";" "," libs_csv "${libs}")
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs_csv}>")
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/include ${PROJECT_SOURCE_DIR}/src)
endfunction()

# Tests are collected first and linked once all libraries exist.
set_property(GLOBAL PROPERTY NOCTIL_TESTS "")

# noctil_tests(<name>): one GoogleTest binary from the *_test.cpp files of
# the current folder, linked with tests/support and tests/fixtures.
function(noctil_tests name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${NOCTIL_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    NOCTIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NOCTIL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY NOCTIL_TESTS ${name})
endfunction()
