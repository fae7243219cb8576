# Fails when a source that goes into the plug-in DLLs declares a thread_local object of class
# type. Under the Windows threads runtime, thread-local storage is emulated and released before
# the destructors of its objects run at thread exit, so such an object is freed twice. Allowed:
# fundamental types, enums declared in the scanned sources, and raw pointers.
#
#   cmake -DROOT=<folder> [-DEXCLUDE=<folder,folder...>] -P check_thread_local.cmake
# EXCLUDE lists folders relative to ROOT that do not go into the DLLs.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<folder> [-DEXCLUDE=a,b] -P check_thread_local.cmake")
endif()
string(REPLACE "," ";" EXCLUDE "${EXCLUDE}")

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.c ${ROOT}/*.cpp
     ${ROOT}/*.inc)
set(scanned "")
foreach(source ${sources})
    set(skip FALSE)
    foreach(folder build .git ${EXCLUDE})
        string(LENGTH "${folder}/" length)
        string(SUBSTRING "${source}" 0 ${length} start)
        if(start STREQUAL "${folder}/")
            set(skip TRUE)
        endif()
    endforeach()
    if(NOT skip)
        list(APPEND scanned ${source})
    endif()
endforeach()

# Enum names declared anywhere in the scanned sources count as fundamental.
set(enums "")
foreach(source ${scanned})
    file(STRINGS ${ROOT}/${source} lines REGEX "enum[ \t]")
    foreach(line ${lines})
        if(line MATCHES "enum[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND enums ${CMAKE_MATCH_2})
        endif()
    endforeach()
endforeach()

set(integer "(std::)?(u?int(_least|_fast)?(8|16|32|64)_t|u?intptr_t|size_t|ptrdiff_t)")
set(builtin "((un)?signed|bool|char|char8_t|char16_t|char32_t|wchar_t|short|int|long|float|double)")
set(qualifiers "^(static|inline|extern|const|constexpr|constinit|volatile|thread_local)$")

set(offences 0)
foreach(source ${scanned})
    file(STRINGS ${ROOT}/${source} lines REGEX "thread_local")
    foreach(line ${lines})
        string(REGEX REPLACE "//.*" "" code "${line}")
        string(STRIP "${code}" code)
        if(NOT code MATCHES "(^|[^A-Za-z0-9_])thread_local([^A-Za-z0-9_]|$)")
            continue()
        endif()
        # The declaration up to its initialiser, split into words.
        string(REGEX REPLACE "[=;{(].*" "" declaration "${code}")
        string(STRIP "${declaration}" declaration)
        set(ok FALSE)
        if(declaration MATCHES "\\*")
            set(ok TRUE)  # a raw pointer
        else()
            string(REGEX REPLACE "[ \t]+" ";" words "${declaration}")
            list(POP_BACK words)  # the name
            set(type_words "")
            foreach(word ${words})
                if(NOT word MATCHES "${qualifiers}")
                    list(APPEND type_words ${word})
                endif()
            endforeach()
            list(LENGTH type_words type_count)
            if(type_count GREATER 0)
                set(ok TRUE)
            endif()
            foreach(word ${type_words})
                list(FIND enums "${word}" enum_index)
                string(REGEX REPLACE "^([A-Za-z_][A-Za-z0-9_]*::)+" "" last_part "${word}")
                list(FIND enums "${last_part}" enum_part_index)
                if(NOT word MATCHES "^(${builtin}|${integer})$" AND enum_index LESS 0
                   AND enum_part_index LESS 0)
                    set(ok FALSE)
                endif()
            endforeach()
        endif()
        if(NOT ok)
            message("${source}: thread_local of class type: ${code}")
            math(EXPR offences "${offences} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH scanned count)
if(offences GREATER 0)
    message(FATAL_ERROR "${offences} thread_local object(s) of class type in ${count} sources; "
            "keep per-thread state in the job or the pool, or in a pointer")
endif()
message("no thread_local object of class type in ${count} sources")
