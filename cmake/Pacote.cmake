# The Debian package (cpack -G DEB in the build folder): the same binaries laid out as a Debian
# program. Only the "pacote" component goes in; the plain install (cmake --install) still lays
# out the program's own folder, as scripts/executar.sh uses it.
#   /usr/bin/pravel, pravel-cli, pravel-banco, pravel-servidor (with its systemd unit, not enabled)
#   /usr/share/pravel: help and layouts, the installer's Pravel.ini, PRV.MDB and PrvEnvio_.MDB
#   the desktop entry, the icon, the manual pages, pravel-cli's bash completion, copyright, changelog
set(PACOTE_DADOS share/pravel)
install(TARGETS pravel pravel-cli pravel-banco pravel-servidor RUNTIME DESTINATION bin COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/pravel-servidor.service DESTINATION lib/systemd/system COMPONENT pacote EXCLUDE_FROM_ALL)
install(DIRECTORY dist/ DESTINATION ${PACOTE_DADOS} COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES config/Pravel.ini DESTINATION ${PACOTE_DADOS} COMPONENT pacote EXCLUDE_FROM_ALL)
# The empty databases, made by the program's own tool with the installer's password.
install(CODE "execute_process(COMMAND \"$<TARGET_FILE:pravel-banco>\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PACOTE_DADOS}\"
                              OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/pravel.desktop DESTINATION share/applications COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/pravel.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/pravel-cli.bash-completion DESTINATION share/bash-completion/completions
        RENAME pravel-cli COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/copyright DESTINATION share/doc/pravel COMPONENT pacote EXCLUDE_FROM_ALL)

# Compressed as Debian wants them: no name or time stamp inside (gzip -n), best compression.
foreach(arquivo pravel.1 pravel-cli.1 pravel-banco.1 pravel-servidor.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pacote/${arquivo}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pacote
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/pacote/${arquivo} > ${CMAKE_BINARY_DIR}/pacote/${arquivo}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/pacote/${arquivo} VERBATIM)
endforeach()
add_custom_target(pacote_comprimidos ALL DEPENDS ${CMAKE_BINARY_DIR}/pacote/pravel.1.gz ${CMAKE_BINARY_DIR}/pacote/pravel-cli.1.gz
                                                 ${CMAKE_BINARY_DIR}/pacote/pravel-banco.1.gz ${CMAKE_BINARY_DIR}/pacote/pravel-servidor.1.gz
                                                 ${CMAKE_BINARY_DIR}/pacote/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/pacote/pravel.1.gz ${CMAKE_BINARY_DIR}/pacote/pravel-cli.1.gz
              ${CMAKE_BINARY_DIR}/pacote/pravel-banco.1.gz ${CMAKE_BINARY_DIR}/pacote/pravel-servidor.1.gz
        DESTINATION share/man/man1 COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/pacote/changelog.gz DESTINATION share/doc/pravel COMPONENT pacote EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Equipe do Pravel")
set(CPACK_PACKAGE_CONTACT "Equipe do Pravel <pravel@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipe do Pravel <pravel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ordem cronológica dos pagamentos de órgãos públicos")
# The extended description; CPack puts the summary before it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "O Pravel registra a ordem cronológica dos pagamentos aos fornecedores
de um órgão público (órgãos, exigibilidades e documentos de pagamento),
imprime a listagem, importa arquivos de texto, faz a cópia de segurança e
grava o arquivo de envio ao Tribunal de Contas, que o recebe com o mesmo
programa.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packages of the libraries it links (SQLCipher from backports among them), as dpkg-shlibdeps
# finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};pacote;/")
include(CPack)
