# corvex_add_plugin(TARGET <name> SOURCES ... [LIBS ...])
# corvex_add_plugin(TARGET <name> MENU_NAME "<item>" MODE_BYTE 0xD1 SOURCES ...)  (test plug-ins)
#
# Builds <name>.8bf (a DLL, no "lib" prefix) on Windows: the given sources, the exported
# PluginMain, the descriptor resource "PIPL" 16000 and a version resource whose file
# description is the menu name. The menu name, the mode flags and whether prepare reserves
# memory are the plug-in's entry in host/deliverables.cpp, found by <name>; a name without
# an entry fails the build unless it is a test plug-in that names its menu item and mode
# byte itself (and reserves memory in prepare). Elsewhere the function does nothing: plug-in DLLs exist only
# for Windows. The plug-in's libraries follow the names corvex_<name>_engine (what the
# command-line tool links too) and corvex_<name>_dialog.
include_guard(GLOBAL)

if(WIN32)
    enable_language(RC)
endif()

function(corvex_add_plugin)
    cmake_parse_arguments(ARG "" "TARGET;MENU_NAME;MODE_BYTE" "SOURCES;LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "corvex_add_plugin: unknown arguments ${ARG_UNPARSED_ARGUMENTS}; "
                            "a plug-in's menu name, mode flags and prepare behaviour come from "
                            "host/deliverables.cpp")
    endif()
    foreach(required TARGET SOURCES)
        if(NOT ARG_${required})
            message(FATAL_ERROR "corvex_add_plugin: ${required} is required")
        endif()
    endforeach()
    if(NOT WIN32)
        return()
    endif()

    set(test_descriptor)
    if(ARG_MENU_NAME OR ARG_MODE_BYTE)
        set(test_descriptor --menu-name ${ARG_MENU_NAME} --mode-byte ${ARG_MODE_BYTE})
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources.rc)
    add_custom_command(
        OUTPUT ${rc}
        COMMAND ${CORVEX_PLUGIN_RC_TOOL} --target ${ARG_TARGET} --version ${PROJECT_VERSION}
                ${test_descriptor} --out ${rc}
        DEPENDS corvex_plugin_rc_tool ${CORVEX_PLUGIN_RC_TOOL}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../host/deliverables.cpp
        COMMENT "Writing the descriptor and version resources of ${ARG_TARGET}.8bf"
        VERBATIM)

    # ui_manifest.rc: the DLL's own common-controls manifest (RT_MANIFEST 2), from which the
    # dialog backend makes the activation context for its windows.
    add_library(${ARG_TARGET} SHARED ${ARG_SOURCES}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../host/plugin_export.cpp ${rc}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform/win32/ui_manifest.rc)
    set_target_properties(${ARG_TARGET} PROPERTIES PREFIX "" SUFFIX ".8bf")
    target_link_libraries(${ARG_TARGET} PRIVATE corvex_host ${ARG_LIBS})
    target_compile_definitions(${ARG_TARGET} PRIVATE
                               $<$<COMPILE_LANGUAGE:CXX>:CORVEX_PLUGIN_TARGET="${ARG_TARGET}">)
endfunction()
