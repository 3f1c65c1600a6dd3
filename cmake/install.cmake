# Install rules: cmake --install build --prefix P puts under P
#   bin/        kanvo, kanvjpeg, bmptogif
#   lib/        libkanvo.so.1.1.0 with its SONAME link libkanvo.so.1 and the
#               link libkanvo.so; libKANVjpeg.so and libGIFwrite.so, which
#               libkanvo.so loads by those names (their SONAMEs), beside it
#   include/    kanvo/kanvo.h
#   lib/pkgconfig/kanvo.pc, lib/cmake/Kanvo/ (find_package(Kanvo): Kanvo::kanvo)
# with the folders of GNUInstallDirs. RUNPATHs are relative ($ORIGIN), so
# the tree works wherever it lands.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kanvoPackageDir ${CMAKE_INSTALL_LIBDIR}/cmake/Kanvo)
# The programs find the libraries from bin/ through this relative path.
file(RELATIVE_PATH kanvoLibFromBin
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

target_include_directories(kanvo INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS kanvo KANVjpeg GIFwrite EXPORT KanvoTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

foreach(tool kanvo_host kanvjpeg bmptogif)
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${kanvoLibFromBin}")
    target_link_options(${tool} PRIVATE -Wl,--enable-new-dtags)
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
# The script host loads libkanvo.so by path, from the library folder it was
# installed with (or lib/ beside bin/, as in the build tree).
target_compile_definitions(kanvo_script_automation PRIVATE KANVO_LIBDIR_FROM_BINDIR="${kanvoLibFromBin}")

install(FILES ${CMAKE_SOURCE_DIR}/include/kanvo/kanvo.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kanvo)

install(EXPORT KanvoTargets NAMESPACE Kanvo:: DESTINATION ${kanvoPackageDir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KanvoConfig.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/KanvoConfig.cmake INSTALL_DESTINATION ${kanvoPackageDir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/KanvoConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/KanvoConfig.cmake ${CMAKE_BINARY_DIR}/cmake/KanvoConfigVersion.cmake
        DESTINATION ${kanvoPackageDir})

# kanvo.pc finds the prefix from its own folder (${pcfiledir}, which
# pkg-config fills in), so the tree may move after installation; with a
# library folder given as an absolute path it names the prefix the tree is
# installed under, which cmake --install --prefix may change after
# configuration: it is written at install time.
set(kanvoPcPrefix "\\\${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    file(RELATIVE_PATH kanvoPcUp "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" kanvoPcUp "${kanvoPcUp}")
    set(kanvoPcPrefix "\\\${pcfiledir}/${kanvoPcUp}")
endif()
install(CODE "
    set(KANVO_PC_PREFIX \"${kanvoPcPrefix}\")
    set(KANVO_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(KANVO_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(KANVO_PC_VERSION \"${PROJECT_VERSION}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/cmake/kanvo.pc.in\" \"${CMAKE_BINARY_DIR}/cmake/install/kanvo.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
         TYPE FILE FILES \"${CMAKE_BINARY_DIR}/cmake/install/kanvo.pc\")")
