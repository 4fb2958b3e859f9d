# cmake -DKORVITAN=<program> -DVERSION=<project version> -P info_switches.cmake
# The switches that print and end must work from a bare terminal: no X or Wayland display, and
# the xcb platform forced, so a program that created its QApplication first would abort here.
function(run_korvitan arg out_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
            ${KORVITAN} ${arg}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT rc STREQUAL "0" OR NOT err STREQUAL "")
    message(FATAL_ERROR "korvitan ${arg}: exit ${rc}, stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The program's version is the package's.
run_korvitan(--version out)
if(NOT out STREQUAL "korvitan ${VERSION}\n")
  message(FATAL_ERROR "korvitan --version printed \"${out}\", expected \"korvitan ${VERSION}\"")
endif()

run_korvitan(--help help)
foreach(expected "/L jméno" "/P heslo" "/N " "--version" "Korvitan.ini" "DBName")
  string(FIND "${help}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "korvitan --help does not mention \"${expected}\":\n${help}")
  endif()
endforeach()

foreach(alias -h /?)
  run_korvitan(${alias} out)
  if(NOT out STREQUAL help)
    message(FATAL_ERROR "korvitan ${alias} printed something else than --help:\n${out}")
  endif()
endforeach()
