# Fails unless a shared library's dynamic symbol table defines exactly the
# names in EXPECTED, a comma-separated list, and nothing else. Run as:
#   cmake -DNM=<nm> -DLIBRARY=<file> -DEXPECTED=<name>,<name> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
endforeach()
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "exports are '${names}', not '${expected}'")
endif()
