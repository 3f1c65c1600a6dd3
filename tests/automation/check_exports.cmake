# Fails unless libkanvo.so's dynamic symbol table defines exactly the names
# below: the in-process server's entry points, the version block, the
# identifiers a host without our headers needs, and the automation runtime.
# Anything else (a platform graphics function, a C++ symbol) must stay inside.
# Run as: cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
set(expected
    CLSIDFromProgID CLSID_ctlKanvo CoCreateInstance CreateErrorInfo
    DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer
    GetErrorInfo IID_IClassFactory IID_ICreateErrorInfo IID_IDispatch IID_IErrorInfo
    IID_ISupportErrorInfo IID_ITypeInfo IID_IUnknown IID_NULL IID__ctlKanvo
    KanvoVersionString LIBID_Kanvo SetErrorInfo
    SysAllocString SysAllocStringByteLen SysAllocStringLen SysFreeString SysStringByteLen SysStringLen
    VariantChangeType VariantClear VariantCopy VariantInit)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    string(REGEX REPLACE "@.*" "" name "${name}")
    # The version node itself is listed as an absolute symbol.
    if(NOT name STREQUAL "KANVO_1.0")
        list(APPEND names ${name})
    endif()
endforeach()
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
    set(extra ${names})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${names})
    message(FATAL_ERROR "exports differ: not expected '${extra}', missing '${missing}'")
endif()
