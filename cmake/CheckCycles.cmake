# Refuses a cycle among the project's targets: a library that links, through
# any number of others, back to itself. Static libraries would still link
# (the linker repeats them), but their order of building and layering would
# no longer mean anything. Run as
#   cmake -DE3_MAP=<targets.cmake> -P CheckCycles.cmake
# The configure step includes this file and calls e3_find_cycle on the map it
# writes. The map names the targets (E3_GRAPH) and the targets each one links
# directly, private links included (E3_DIRECT_<t>).
cmake_minimum_required(VERSION 3.25)

# Sets OUT to one cycle among TARGETS as "a -> b -> a", or to "" when there is
# none. Targets that link nothing still left are taken away until none can
# be; every one that stays links one that stays, so a walk along such links
# comes back to a target it met, and the stretch from there is a cycle.
function(e3_find_cycle targets out)
  set(left ${targets})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(kept "")
    foreach(t IN LISTS left)
      set(open FALSE)
      foreach(linked IN LISTS E3_DIRECT_${t})
        if(linked IN_LIST left)
          set(open TRUE)
          break()
        endif()
      endforeach()
      if(open)
        list(APPEND kept ${t})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${kept})
  endwhile()
  set(text "")
  if(left)
    list(GET left 0 t)
    set(path "")
    while(NOT t IN_LIST path)
      list(APPEND path ${t})
      foreach(linked IN LISTS E3_DIRECT_${t})
        if(linked IN_LIST left)
          set(t ${linked})
          break()
        endif()
      endforeach()
    endwhile()
    list(FIND path ${t} start)
    list(SUBLIST path ${start} -1 cycle)
    list(APPEND cycle ${t})
    list(JOIN cycle " -> " text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT E3_MAP)
    message(FATAL_ERROR "CheckCycles: set E3_MAP")
  endif()
  include(${E3_MAP})
  e3_find_cycle("${E3_GRAPH}" cycle)
  if(cycle)
    message(FATAL_ERROR "Targets that link one another in a cycle: ${cycle}")
  endif()
endif()
