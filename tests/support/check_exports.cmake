# Fails unless a shared library's dynamic symbol table defines exactly the
# names in EXPECTED, a comma-separated list, and nothing else. Version
# suffixes (name@NODE) are dropped and the version nodes themselves, which
# nm lists as absolute symbols, are not exports. Run as:
#   cmake -DNM=<nm> -DLIBRARY=<file> -DEXPECTED=<name>,<name> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    if(line MATCHES " A ")
        continue()
    endif()
    string(REGEX REPLACE "^.* " "" name "${line}")
    string(REGEX REPLACE "@.*" "" name "${name}")
    list(APPEND names ${name})
endforeach()
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
    set(extra ${names})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${names})
    message(FATAL_ERROR "exports of ${LIBRARY} differ: not expected '${extra}', missing '${missing}'")
endif()
