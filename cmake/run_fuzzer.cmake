# One bounded libFuzzer run for ctest (cmake -P): a fresh working corpus in the build folder, then
# the fuzzer from the corpus folders with the format's dictionary. libFuzzer adds what it finds to
# the first folder only, so the corpus in the source tree is read, never written.
#   -DFUZZER=<program> -DWORKING_CORPUS=<build folder> -DCORPUS=<folder;folder> -DDICT=<file> -DRUNS=<n> -DSEED=<n>
file(REMOVE_RECURSE "${WORKING_CORPUS}")
file(MAKE_DIRECTORY "${WORKING_CORPUS}")
set(arguments -runs=${RUNS} -seed=${SEED})
if(DICT)
  list(APPEND arguments -dict=${DICT})
endif()
execute_process(COMMAND "${FUZZER}" ${arguments} "${WORKING_CORPUS}" ${CORPUS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${status}")
endif()
