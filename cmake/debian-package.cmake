# The Debian package of obrinex, by CPack: `cpack -G DEB` in a release build (or the target
# `package`) writes obrinex_VERSION_ARCH.deb. Only the component "obrinex" goes in: the program,
# its manual page and its completions, never the tests or the script driver.
include(GNUInstallDirs)
install(TARGETS obrinex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT obrinex)
install(FILES ${docs}/obrinex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT obrinex)
# The translated manual pages, and the compiled catalogues (built into obrinex as well, which reads
# its own; installed for the tools that read a package's translations).
foreach(language de cs fr)
  install(FILES ${docs}/${language}/obrinex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1
          COMPONENT obrinex)
  install(FILES ${cli_catalogues}/${language}.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES
          RENAME obrinex.mo COMPONENT obrinex)
endforeach()
install(FILES ${docs}/obrinex DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT obrinex)
install(FILES ${docs}/_obrinex DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT obrinex)
install(FILES ${docs}/obrinex.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        COMPONENT obrinex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME obrinex)
set(CPACK_PACKAGE_VERSION ${OBRINEX_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installs car mod packages into the game Zarvo")
set(CPACK_PACKAGE_DESCRIPTION
    "obrinex does from a terminal what the Obrinex wizard does in its window: it\n\
installs a car mod package over chosen cars of the game Zarvo, in any Wine prefix,\n\
and records every installation so that any car can be put back as the game shipped it.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL obrinex)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# CPack insists on a maintainer; the package has no named one.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Obrinex developers")
# The libraries it links, read from the binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
