# The Debian package (cpack -G DEB in the build folder): the same binaries laid out as a Debian
# program. Only the "pacote" component goes in; the plain install (cmake --install) still lays
# out the program's own folder, as scripts/executar.sh uses it.
#   /usr/bin/pravel, pravel-cli, pravel-banco, pravel-servidor (with its systemd unit, not enabled)
#   /usr/share/pravel: help and layouts, the installer's Pravel.ini (the empty databases are made
#     in each user's folder on the first start: the package ships no file with a salt of its own)
#   the desktop entry, the icons, the send file's type, the metainfo, the manual pages,
#   pravel-cli's bash completion, copyright, changelog, lintian's overrides
# and beside it pravel-dbgsym, the debugging symbols. The package made twice from one build with
# the same SOURCE_DATE_EPOCH (the changelog's date when unset) is the same, byte for byte.

# Who makes the package, where it lives, and the name the desktop knows it by: the one place
# the package's fields, the changelog's check, the desktop entry and the metainfo take them from.
set(PRAVEL_EQUIPE "Equipe do Pravel" CACHE STRING "quem mantém o pacote")
set(PRAVEL_EMAIL "pravel@example.org" CACHE STRING "endereço de quem mantém o pacote")
set(PRAVEL_SITE "https://pravel.example.org/" CACHE STRING "página do programa")
set(PRAVEL_ID "org.example.pravel" CACHE STRING "nome do programa para o desktop (DNS invertido da página)")
set(PRAVEL_MANTENEDOR "${PRAVEL_EQUIPE} <${PRAVEL_EMAIL}>")
# The Debian revision and the release's date, from the changelog.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
foreach(campo Version Timestamp Maintainer)
  execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/pacote/changelog -S ${campo}
                  OUTPUT_VARIABLE PRAVEL_CHANGELOG_${campo} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT PRAVEL_CHANGELOG_Version MATCHES "^${PROJECT_VERSION}-([0-9]+)$")
  message(FATAL_ERROR "pacote/changelog: a versão ${PRAVEL_CHANGELOG_Version} não é ${PROJECT_VERSION}-N")
endif()
set(PRAVEL_REVISAO_DEBIAN ${CMAKE_MATCH_1})
if(NOT PRAVEL_CHANGELOG_Maintainer STREQUAL PRAVEL_MANTENEDOR)
  message(FATAL_ERROR "pacote/changelog: assinado por ${PRAVEL_CHANGELOG_Maintainer}, não por ${PRAVEL_MANTENEDOR}")
endif()
execute_process(COMMAND date -u -d @${PRAVEL_CHANGELOG_Timestamp} +%Y-%m-%d
                OUTPUT_VARIABLE PRAVEL_DATA_VERSAO OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(PACOTE_DADOS share/pravel)
install(TARGETS pravel pravel-cli pravel-banco pravel-servidor RUNTIME DESTINATION bin COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES pacote/pravel-servidor.service DESTINATION lib/systemd/system COMPONENT pacote EXCLUDE_FROM_ALL)
install(DIRECTORY dist/ DESTINATION ${PACOTE_DADOS} COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES config/Pravel.ini DESTINATION ${PACOTE_DADOS} COMPONENT pacote EXCLUDE_FROM_ALL)
# The desktop entry (it opens a send file given to it), the send file's type, the metainfo.
configure_file(pacote/pravel.desktop.in ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.desktop @ONLY)
configure_file(pacote/pravel-mime.xml.in ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.xml @ONLY)
configure_file(pacote/pravel.metainfo.xml.in ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.desktop DESTINATION share/applications COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.xml DESTINATION share/mime/packages COMPONENT pacote EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/pacote/${PRAVEL_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT pacote EXCLUDE_FROM_ALL)
# The icon: the drawing, and the PNGs made from it for the program's resources (src/app).
install(FILES pacote/pravel.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${PRAVEL_ID}.svg
        COMPONENT pacote EXCLUDE_FROM_ALL)
foreach(tamanho 48 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/icones/pravel-${tamanho}.png DESTINATION share/icons/hicolor/${tamanho}x${tamanho}/apps
          RENAME ${PRAVEL_ID}.png COMPONENT pacote EXCLUDE_FROM_ALL)
endforeach()
install(FILES pacote/lintian-overrides DESTINATION share/lintian/overrides RENAME pravel COMPONENT pacote EXCLUDE_FROM_ALL)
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
install(FILES ${CMAKE_BINARY_DIR}/pacote/changelog.gz DESTINATION share/doc/pravel RENAME changelog.Debian.gz
        COMPONENT pacote EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PRAVEL_EQUIPE}")
set(CPACK_PACKAGE_CONTACT "${PRAVEL_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRAVEL_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PRAVEL_SITE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE pravel)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PRAVEL_REVISAO_DEBIAN})
# F1 opens the help in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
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
# The symbols go to pravel-dbgsym (stripped from the programs by CPack itself).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The time stamps of the package's files: SOURCE_DATE_EPOCH, or the changelog's date.
file(WRITE ${CMAKE_BINARY_DIR}/pacote/CPackPravel.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${PRAVEL_CHANGELOG_Timestamp})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/pacote/CPackPravel.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};pacote;/")
include(CPack)
