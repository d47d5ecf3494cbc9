# Run by `cmake --install`: writes the desktop entry from QEL_DESKTOP_TEMPLATE into
# QEL_INSTALL_APPLICATIONS under the prefix, its Exec naming the installed qel by its full path.
# The path is quoted as desktop entries quote an argument: ", `, $ and \ get a backslash, which
# the entry's own escapes then double, and % is written %%.
if(IS_ABSOLUTE "${QEL_INSTALL_BINDIR}")
  set(program "${QEL_INSTALL_BINDIR}/qel")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${QEL_INSTALL_BINDIR}/qel")
endif()
string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(QEL_DESKTOP_EXEC "\"${quoted}\"")
if(IS_ABSOLUTE "${QEL_INSTALL_APPLICATIONS}")
  set(entry "$ENV{DESTDIR}${QEL_INSTALL_APPLICATIONS}/qel.desktop")
else()
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QEL_INSTALL_APPLICATIONS}/qel.desktop")
endif()
message(STATUS "Installing: ${entry}")
configure_file("${QEL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
