# corvex_add_plugin(TARGET <name> MENU_NAME "<menu item>" MODE_BYTE 0xD1|0x51
#                   [PREPARE_LEAVES_RECORD] SOURCES ... [LIBS ...])
#
# Builds <name>.8bf (a DLL, no "lib" prefix) on Windows: the given sources, the exported
# PluginMain, the descriptor resource "PIPL" 16000 and a version resource whose file
# description is the menu name. PREPARE_LEAVES_RECORD makes the prepare selector leave the
# host's record unchanged (the default reserves memory); tessel, Multiscale and kavel get it
# without asking. Elsewhere the function does nothing: plug-in DLLs exist only for Windows.
include_guard(GLOBAL)

if(WIN32)
    enable_language(RC)
endif()

function(corvex_add_plugin)
    cmake_parse_arguments(ARG "PREPARE_LEAVES_RECORD" "TARGET;MENU_NAME;MODE_BYTE"
                          "SOURCES;LIBS" ${ARGN})
    foreach(required TARGET MENU_NAME MODE_BYTE SOURCES)
        if(NOT ARG_${required})
            message(FATAL_ERROR "corvex_add_plugin: ${required} is required")
        endif()
    endforeach()
    if(NOT WIN32)
        return()
    endif()

    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources.rc)
    add_custom_command(
        OUTPUT ${rc}
        COMMAND ${CORVEX_PLUGIN_RC_TOOL} --target ${ARG_TARGET} --menu-name ${ARG_MENU_NAME}
                --mode-byte ${ARG_MODE_BYTE} --version ${PROJECT_VERSION} --out ${rc}
        DEPENDS corvex_plugin_rc_tool ${CORVEX_PLUGIN_RC_TOOL}
        COMMENT "Writing the descriptor and version resources of ${ARG_TARGET}.8bf"
        VERBATIM)

    # ui_manifest.rc: the DLL's own common-controls manifest (RT_MANIFEST 2), from which the
    # dialog backend makes the activation context for its windows.
    add_library(${ARG_TARGET} SHARED ${ARG_SOURCES}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../host/plugin_export.cpp ${rc}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform/win32/ui_manifest.rc)
    set_target_properties(${ARG_TARGET} PROPERTIES PREFIX "" SUFFIX ".8bf")
    target_link_libraries(${ARG_TARGET} PRIVATE corvex_host ${ARG_LIBS})

    set(sets_space 1)
    if(ARG_PREPARE_LEAVES_RECORD OR ARG_TARGET MATCHES "^(tessel|Multiscale|kavel)$")
        set(sets_space 0)
    endif()
    target_compile_definitions(${ARG_TARGET} PRIVATE CORVEX_PREPARE_SETS_SPACE=${sets_space})
endfunction()
