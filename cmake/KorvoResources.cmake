# Resource modules: a resource script compiled into the resource file of one module, in the
# output folder beside the programs.

# korvo_resources(<module file name> <script.rc> [DEPENDS files...] [INCLUDE_DIRS folders...]
#                 [OUTPUT_DIR folder])
# Makes ${KORVO_BIN_DIR}/<module file name>.res (or the file in OUTPUT_DIR: test modules that
# no program may find beside it) and a target <module file name>_resources.
# The module file name is the resource file's name without ".res": "KorvoENG" for the
# language library "KorvoENG.DLL", "korvo" for the program, "libnumset" for libnumset.so.
# The script's #include files and the files it names are tracked; DEPENDS lists files that
# other build steps make (generated images). Scripts include headers from the source root
# and find files beside themselves, in the current binary folder, and in INCLUDE_DIRS.
function(korvo_resources module script)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR" "DEPENDS;INCLUDE_DIRS" ${ARGN})
    get_filename_component(script_path ${script} ABSOLUTE)
    if(ARG_OUTPUT_DIR)
        file(MAKE_DIRECTORY ${ARG_OUTPUT_DIR})
        set(output ${ARG_OUTPUT_DIR}/${module}.res)
    else()
        set(output ${KORVO_BIN_DIR}/${module}.res)
    endif()
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${module}.res.d)
    set(includes -I ${CMAKE_SOURCE_DIR} -I ${CMAKE_CURRENT_BINARY_DIR})
    foreach(dir IN LISTS ARG_INCLUDE_DIRS)
        list(APPEND includes -I ${dir})
    endforeach()
    add_custom_command(OUTPUT ${output}
        COMMAND korvorc ${includes} -o ${output} -d ${depfile} ${script_path}
        DEPENDS korvorc ${script_path} ${ARG_DEPENDS}
        DEPFILE ${depfile}
        COMMENT "Compiling the resources of ${module}"
        VERBATIM)
    add_custom_target(${module}_resources ALL DEPENDS ${output})
endfunction()
