# The release: `cmake --build --preset win32 --target package` makes zedtext-VERSION-win32.zip
# with the DLL, zedhost.exe, a README for Windows users, docs/, LICENSE, CHANGELOG.md and
# SHA256SUMS of all the other files, in one folder of the same name; every text file has CR LF
# line ends, as Notepad and other Windows tools expect. Beside the zip,
# zedtext-VERSION-win32.zip.sha256 holds the zip's own sum. Windows builds only: elsewhere
# there is no DLL.
if(NOT WIN32)
    return()
endif()

# The README of the zip is not the source README (which is about building): it says how to
# install the DLL and use zedhost on Windows.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/release/README.txt @ONLY)

# The import library of the DLL is no part of the release.
install(TARGETS zedtext zedhost RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/release/README.txt LICENSE CHANGELOG.md DESTINATION .)
install(DIRECTORY docs/ DESTINATION docs)

# Runs last: every text file to CR LF, then the sums of every file installed above, in the
# format of sha256sum (two spaces, then the path with "/"), sorted by path, so that
# `sha256sum -c SHA256SUMS` checks them.
install(CODE [==[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(paths "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(RELATIVE_PATH path "${root}" "${file}")
        if(NOT path STREQUAL "SHA256SUMS")
            list(APPEND paths "${path}")
        endif()
    endforeach()
    list(SORT paths)
    foreach(path IN LISTS paths)
        if(path MATCHES "\\.(md|txt)$" OR path STREQUAL "LICENSE")
            file(READ "${root}/${path}" text)
            # A link to a file of the sources that the zip lacks (a benchmark report) becomes
            # plain text, so that no link in the zip is dead.
            string(REGEX MATCHALL "\\[[^]]*\\]\\([^)]+\\)" links "${text}")
            get_filename_component(dir "${root}/${path}" DIRECTORY)
            foreach(link IN LISTS links)
                string(REGEX REPLACE "^\\[([^]]*)\\]\\(([^)#]*).*$" "\\2" target "${link}")
                string(REGEX REPLACE "^\\[([^]]*)\\].*$" "\\1" label "${link}")
                if(NOT target STREQUAL "" AND NOT target MATCHES "^[a-z]+:" AND NOT EXISTS "${dir}/${target}")
                    string(REPLACE "${link}" "${label} (in the source repository)" text "${text}")
                endif()
            endforeach()
            string(REPLACE "\r\n" "\n" text "${text}")
            string(REPLACE "\n" "\r\n" text "${text}")
            file(WRITE "${root}/${path}" "${text}")
        endif()
    endforeach()
    set(sums "")
    foreach(path IN LISTS paths)
        file(SHA256 "${root}/${path}" sum)
        string(APPEND sums "${sum}  ${path}\r\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS" "${sums}")
    message(STATUS "Checksums: ${root}/SHA256SUMS")
]==])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zedtext)
set(CPACK_PACKAGE_VENDOR "ZedText team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME zedtext-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
