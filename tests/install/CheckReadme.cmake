# cmake -P script: the README shows the example host and plugin exactly as the
# install test builds them.
#   -DREADME=README.md -DFILES=a;b
file(READ "${README}" readme)
set(missing)
foreach(file IN LISTS FILES)
  file(READ "${file}" text)
  string(FIND "${readme}" "\n${text}```\n" at)
  if(at EQUAL -1)
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${README} does not show, as a whole code block:\n  ${text}")
endif()
