# What `cmake --install` puts in place: the two programs and their engine, the desktop entry
# and icon of the window, the manual pages and the bash completion of
# tervanil-cli. Included from the top CMakeLists.txt once the targets exist.
include(GNUInstallDirs)

# Manual pages go out compressed, as Debian installs them.
set(TERVANIL_MAN_PAGES tervanil-cli.1)
if(TARGET tervanil)
  list(APPEND TERVANIL_MAN_PAGES tervanil.1)
endif()
set(compressed_pages "")
foreach(page IN LISTS TERVANIL_MAN_PAGES)
  set(compressed "${PROJECT_BINARY_DIR}/man/${page}.gz")
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/data/man/${page}"
            "${PROJECT_BINARY_DIR}/man/${page}"
    COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/man/${page}"
    DEPENDS "${PROJECT_SOURCE_DIR}/data/man/${page}"
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND compressed_pages "${compressed}")
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})

# The engine is the programs' own shared library, in a folder of its own that
# they find beside them; its build for x86-64-v3 goes where the system's
# loader looks first on processors that run it.
set(TERVANIL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/tervanil)
install(TARGETS tervanil_engine_shared LIBRARY DESTINATION ${TERVANIL_LIBRARY_DIR})
if(TARGET tervanil_engine_shared_v3)
  install(TARGETS tervanil_engine_shared_v3
          LIBRARY DESTINATION ${TERVANIL_LIBRARY_DIR}/glibc-hwcaps/x86-64-v3)
endif()
set(TERVANIL_PROGRAMS tervanil-cli)
if(TARGET tervanil)
  list(APPEND TERVANIL_PROGRAMS tervanil)
endif()
set_target_properties(${TERVANIL_PROGRAMS} PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${TERVANIL_LIBRARY_DIR}")

install(TARGETS tervanil-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/completion/tervanil-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(TARGET tervanil)
  install(TARGETS tervanil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/tervanil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/tervanil.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
