# The installed tree: the client and the link handler in bin, the launcher library and the page
# engine's module in their own folder under lib with the client beside them (the launcher starts the
# client from its own folder), the read-only data in share/tavlin, the desktop file and the hicolor
# icons.
include(GNUInstallDirs)

set(TAVLIN_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/tavlin)

install(TARGETS tavlin_client tavlin_link RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS TavlinLib platform_web_webkit_module LIBRARY DESTINATION ${TAVLIN_INSTALL_LIBRARY_DIR})
# The client finds the page engine's module there, from its own folder.
file(RELATIVE_PATH library_from_client ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TAVLIN_INSTALL_LIBRARY_DIR})
target_compile_definitions(tavlin_client PRIVATE TAVLIN_INSTALLED_MODULES="${library_from_client}")
file(RELATIVE_PATH client_from_library ${CMAKE_INSTALL_PREFIX}/${TAVLIN_INSTALL_LIBRARY_DIR}
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavlin)
install(CODE "file(CREATE_LINK \"${client_from_library}\"
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TAVLIN_INSTALL_LIBRARY_DIR}/tavlin\" SYMBOLIC)")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/common ${PROJECT_SOURCE_DIR}/assets/res
                  ${PROJECT_SOURCE_DIR}/assets/sample
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tavlin)
install(FILES ${PROJECT_SOURCE_DIR}/tavlin_client/tavlin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
