# The release: `cmake --build --preset win32 --target package` makes zedtext-VERSION-win32.zip
# with the DLL, zedhost.exe, the README, docs/, LICENSE, CHANGELOG.md and SHA256SUMS of all the
# other files, in one folder of the same name. Windows builds only: elsewhere there is no DLL.
if(NOT WIN32)
    return()
endif()

# The import library of the DLL is no part of the release.
install(TARGETS zedtext zedhost RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)
install(DIRECTORY docs/ DESTINATION docs)

# Runs last: the sums of every file installed above, in the format of sha256sum (two spaces,
# then the path with "/"), sorted by path, so that `sha256sum -c SHA256SUMS` checks them.
install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(paths "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(RELATIVE_PATH path "${root}" "${file}")
        if(NOT path STREQUAL "SHA256SUMS")
            list(APPEND paths "${path}")
        endif()
    endforeach()
    list(SORT paths)
    set(sums "")
    foreach(path IN LISTS paths)
        file(SHA256 "${root}/${path}" sum)
        string(APPEND sums "${sum}  ${path}\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS" "${sums}")
    message(STATUS "Checksums: ${root}/SHA256SUMS")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zedtext)
set(CPACK_PACKAGE_VENDOR "ZedText team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME zedtext-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
include(CPack)
