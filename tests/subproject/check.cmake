# Run by the test BuildAsSubproject: configures the host project of this
# folder with Noctil as its subproject and builds Noctil's resource library
# in it. The build uses the compiler CMake finds by default, without the
# sanitizers of the build that runs the test.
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
