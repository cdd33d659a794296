# The end of a check of the sources that the build runs with -P (tools/check-layers.cmake,
# tools/check-pref-keys.cmake): with `problems` (a list) the check fails, naming each on a line of its
# own under `headline` (which may hold the count N as "<n>"); without, it writes the file STAMP names,
# if any, so the build knows the sources passed.
function(check_report name headline problems)
  if(problems)
    list(LENGTH problems n)
    string(REPLACE "<n>" "${n}" headline "${headline}")
    string(REPLACE ";" "\n  " text "${problems}")
    message(FATAL_ERROR "${name}: ${headline}:\n  ${text}")
  endif()
  if(STAMP)
    file(WRITE "${STAMP}" "ok\n")
  endif()
endfunction()
