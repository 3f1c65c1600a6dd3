# One list of exports per library: a version script on Linux, a module
# definition (.def) file on Windows. The linker takes the list, and the
# export test (kanvo_add_export_test) compares the built library with the
# same file, so the two cannot drift.

# kanvo_export_list(TARGET VERSION_SCRIPT DEF_FILE): paths relative to the
# calling folder.
function(kanvo_export_list target versionScript defFile)
    if(WIN32)
        set(list ${CMAKE_CURRENT_SOURCE_DIR}/${defFile})
        target_sources(${target} PRIVATE ${list})
        # The DLL's name is the one the .def file's LIBRARY line gives.
        set_target_properties(${target} PROPERTIES PREFIX "")
    else()
        set(list ${CMAKE_CURRENT_SOURCE_DIR}/${versionScript})
        target_link_options(${target} PRIVATE -Wl,--version-script=${list})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
    endif()
    set_property(TARGET ${target} PROPERTY KANVO_EXPORT_LIST ${list})
endfunction()

# kanvo_add_export_test(NAME TARGET): the library defines exactly the names of
# its export list, and nothing else.
function(kanvo_add_export_test name target)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                     -DLIST=$<TARGET_PROPERTY:${target},KANVO_EXPORT_LIST>
                     -P ${CMAKE_SOURCE_DIR}/tests/support/check_exports.cmake)
endfunction()
