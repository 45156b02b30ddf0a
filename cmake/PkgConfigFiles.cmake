# pkg-config files for the two libraries that other programs build against,
# installed beside the libraries. Each file finds the prefix from its own
# folder, so an installed tree serves from wherever it was installed or moved.
find_package(Threads REQUIRED)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(MELVANE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(MELVANE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(MELVANE_PC_PREFIX "\${pcfiledir}/${to_prefix}")
  set(MELVANE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(MELVANE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(MELVANE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# kxcore's headers lock and count inline, so its users link what it links.
list(TRANSFORM CMAKE_DL_LIBS PREPEND "-l" OUTPUT_VARIABLE dl_flags)
string(JOIN " " MELVANE_PC_KXCORE_LIBS "-L\${libdir}" -lkxcore ${CMAKE_THREAD_LIBS_INIT}
  ${dl_flags})

foreach(library sonakit kxcore)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${library}.pc.in
    ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
