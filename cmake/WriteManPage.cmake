# cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DOUTPUT=... [-DCOMMANDS=ON] -P WriteManPage.cmake
# Writes the gzipped man page OUTPUT of PROGRAM from its --help and --version with help2man, plus
# the sections of INCLUDE. With COMMANDS, a section describes every command the program's --help
# lists, from '<program> <command> --help', so a new command appears without editing the page.

# Text for the man page's preformatted block: backslashes and leading dots must not be read as
# troff requests, and the page stays ASCII.
function(troff_literal text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "…" "..." text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${INCLUDE} include_text)
if(COMMANDS)
    execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${PROGRAM} --help failed")
    endif()
    string(APPEND include_text "\n[COMMANDS]\n")
    string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*  *[^\n]*" command_lines "${usage}")
    foreach(line ${command_lines})
        string(REGEX REPLACE "^\n  ([a-z][a-z0-9-]*).*" "\\1" command "${line}")
        execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE help
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "${PROGRAM} ${command} --help failed")
        endif()
        troff_literal("${help}" help)
        string(APPEND include_text ".SS ${command}\n.nf\n${help}.fi\n")
    endforeach()
endif()
set(combined ${OUTPUT}.h2m)
file(WRITE ${combined} "${include_text}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --include ${combined}
    --output ${OUTPUT}.tmp ${PROGRAM} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "help2man could not write the page of ${PROGRAM}")
endif()
execute_process(COMMAND gzip -9 -n -c ${OUTPUT}.tmp OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}.tmp")
endif()
file(REMOVE ${OUTPUT}.tmp ${combined})
