# Run by the test BuildAsSubproject: configures the host project of this
# folder with Noctil as its subproject and builds Noctil's resource library
# in it. The build uses the compiler CMake finds by default, without the
# sanitizers of the build that runs the test. First, no list file of Noctil
# may take a path from the top-level source or binary folder, which is the
# host's in a subproject (this also covers steps the build here does not
# run, such as the program's post-build copy).
file(GLOB_RECURSE list_files ${NOCTIL_DIR}/CMakeLists.txt ${NOCTIL_DIR}/*/CMakeLists.txt
     ${NOCTIL_DIR}/*.cmake)
foreach(f ${list_files})
  file(RELATIVE_PATH rel ${NOCTIL_DIR} ${f})
  if(rel MATCHES "^build" OR rel MATCHES "^tests/subproject/")
    continue()
  endif()
  file(STRINGS ${f} top_level_paths REGEX "CMAKE_(SOURCE|BINARY)_DIR")
  if(top_level_paths)
    message(FATAL_ERROR "${rel} takes a path from the top-level folder: ${top_level_paths}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK_DIR} -D NOCTIL_DIR=${NOCTIL_DIR}
          -D CMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring Noctil as a subproject failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target noctil_resources -j 2
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building Noctil's resources as a subproject failed")
endif()
