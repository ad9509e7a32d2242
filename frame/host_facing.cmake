# The host-facing frame (Windows only): the methods' adapters, the string bridge and the entry
# point, gathered in a library that the DLL and the in-process tests share.
add_library(zed_frame STATIC bridge.cpp plugin.cpp)
target_link_libraries(zed_frame PUBLIC zed_buffer zed_lineend zed_kanji zed_width zed_transfer
                      PRIVATE zed_warnings zed_plugin_code)

# zed_version_resource(TARGET DESCRIPTION FILENAME FILETYPE)
function(zed_version_resource target description filename filetype)
    set(ZED_RC_DESCRIPTION "${description}")
    set(ZED_RC_NAME "${target}")
    set(ZED_RC_FILENAME "${filename}")
    set(ZED_RC_FILETYPE "${filetype}")
    configure_file(${PROJECT_SOURCE_DIR}/frame/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

add_library(zedtext SHARED exports.def dll_main.cpp dll_memcpy.cpp)
set_target_properties(zedtext PROPERTIES PREFIX "" OUTPUT_NAME zedtext)
target_link_libraries(zedtext PRIVATE zed_frame zed_warnings zed_plugin_code)
zed_version_resource(zedtext "ZedText text-conversion plug-in" "zedtext.dll" "VFT_DLL")
