# Run by `cmake --install` (install(SCRIPT)): writes the desktop entry with
# the full paths of the installed program and icon under the prefix of this
# install, so that the entry starts the program wherever the install folder
# is, on the PATH or not. The install code sets MELVANE_DESKTOP_TEMPLATE,
# MELVANE_BINDIR, MELVANE_DATADIR and MELVANE_ICON_PATH (relative to the
# data folder) first.

# A folder of the install: relative ones are under the prefix.
function(melvane_installed_path folder out)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# A string value of a desktop entry: its backslashes doubled.
function(melvane_desktop_string text out)
  string(REPLACE [[\]] [[\\]] text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program as the first argument of an Exec key: in double quotes, with
# \ " ` and $ escaped by a backslash, then as a string value, and with % doubled
# (a field code starts with %).
function(melvane_exec_argument path out)
  string(REPLACE [[\]] [[\\]] path "${path}")
  foreach(special [["]] [[`]] [[$]])
    string(REPLACE "${special}" "\\${special}" path "${path}")
  endforeach()
  melvane_desktop_string("\"${path}\"" path)
  string(REPLACE "%" "%%" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

melvane_installed_path("${MELVANE_BINDIR}" bindir)
melvane_installed_path("${MELVANE_DATADIR}" datadir)
melvane_exec_argument("${bindir}/Melvane" MELVANE_EXEC)
melvane_desktop_string("${datadir}/${MELVANE_ICON_PATH}" MELVANE_ICON)
set(entry "$ENV{DESTDIR}${datadir}/applications/melvane.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${MELVANE_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
