# cmake -P script: every command the README's shell blocks run comes, on a
# Debian system, from a package that ./dev installs, from apt, which ./dev
# installs them with, from one they depend on, or from an essential package,
# and the README's apt-get line lists exactly ./dev's packages. Priorities
# are not asked: a root may give a package another one than this machine.
#   -DREADME=README.md -DDEV=dev
cmake_minimum_required(VERSION 3.25)

find_program(DPKG_QUERY dpkg-query NO_CACHE)
find_program(APT_CACHE apt-cache NO_CACHE)
if(NOT DPKG_QUERY OR NOT APT_CACHE)
  message("Skipped: not a Debian system")
  return()
endif()

# ./dev's package list.
file(STRINGS "${DEV}" packages REGEX "^PACKAGES=\\(")
string(REGEX REPLACE "^PACKAGES=\\(([^)]*)\\).*" "\\1" packages "${packages}")
separate_arguments(packages UNIX_COMMAND "${packages}")

# The lines of the ```sh blocks, continuation lines joined.
file(READ "${README}" readme)
string(REPLACE ";" "\\;" readme "${readme}")
string(REPLACE "\\\n" " " readme "${readme}")
string(REPLACE "\n" ";" lines "${readme}")
set(in_block OFF)
set(commands)
set(problems)
foreach(line IN LISTS lines)
  if(line STREQUAL "```sh")
    set(in_block ON)
    continue()
  elseif(line MATCHES "^```")
    set(in_block OFF)
    continue()
  endif()
  if(NOT in_block)
    continue()
  endif()
  if(line MATCHES "^apt-get install (.*)$")
    separate_arguments(listed UNIX_COMMAND "${CMAKE_MATCH_1}")
    if(NOT listed STREQUAL packages)
      list(APPEND problems "The README's apt-get line lists \"${listed}\", ./dev installs \"${packages}\"")
    endif()
  endif()
  # Each simple command: the pipeline's and the substitutions' parts, without
  # the comment, the leading variable assignments and the arguments.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  string(REGEX REPLACE "(\\$\\(|\\||&&)" ";" parts "${line}")
  foreach(part IN LISTS parts)
    string(STRIP "${part}" part)
    string(REGEX REPLACE "^([A-Za-z_][A-Za-z0-9_]*=[^ ]* +)+" "" part "${part}")
    string(REGEX MATCH "^[^ ]+" command "${part}")
    # Builtins, and programs of the checkout or of the reader's own builds.
    if(command AND NOT command MATCHES "/" AND NOT command MATCHES "^(export|cd)$")
      list(APPEND commands "${command}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES commands)

# The packages ./dev installs, and apt, with everything they depend on.
execute_process(COMMAND "${APT_CACHE}" depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances
  apt ${packages} OUTPUT_VARIABLE closure RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "apt-cache depends failed")
endif()
string(REPLACE "\n" ";" closure "${closure}")
list(FILTER closure EXCLUDE REGEX "^ ")
list(TRANSFORM closure REPLACE ":.*$" "")

# The owner of a command as a fresh system's PATH finds it, through its links.
foreach(command IN LISTS commands)
  unset(program)
  find_program(program "${command}" PATHS /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin NO_DEFAULT_PATH NO_CACHE)
  if(NOT program)
    list(APPEND problems "The README runs ${command}, which no package installed here provides")
    continue()
  endif()
  file(REAL_PATH "${program}" real)
  set(owner "")
  foreach(path IN ITEMS "${program}" "${real}")
    execute_process(COMMAND dpkg -S "${path}" OUTPUT_VARIABLE found RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND found MATCHES "^([^:, ]+)")
      set(owner "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  if(NOT owner)
    list(APPEND problems "The README runs ${command} (${real}), which belongs to no package")
    continue()
  endif()
  execute_process(COMMAND "${DPKG_QUERY}" -W -f=\${Essential} "${owner}" OUTPUT_VARIABLE essential)
  if(NOT owner IN_LIST closure AND NOT essential STREQUAL "yes")
    list(APPEND problems "The README runs ${command}, from ${owner}, which ./dev does not install")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message("Checked: ${commands}")
