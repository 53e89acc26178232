# cmake -Dwork=DIR -P EmptyFolder.cmake: DIR exists and is empty afterwards.
if(NOT work)
  message(FATAL_ERROR "work folder not given")
endif()
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
