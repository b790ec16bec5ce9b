# Removes what an installation wrote, as its install_manifest.txt lists it: the
# program and tools, the links in bin/, the art archives, the catalogues, the man
# pages and the documents. Then the project's own directories (named kelvora, and
# those inside them) go when nothing is left in them. KELVORA.CFG, the data files
# the program made, the logs and the sysop's art were never installed and stay,
# and so does the door directory that holds them.
# Run as: cmake -DMANIFEST=<build-dir>/install_manifest.txt -P uninstall.cmake
# The manifest names the files as installed under the prefix; an installation
# made with DESTDIR is removed with the same DESTDIR.

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} is not there: nothing was installed from this build "
                      "directory, or its installation was removed already.")
endif()

# Names the sysop's and the program's own files have: never removed, whatever a
# manifest says.
set(kept_names "^(KELVORA\\.CFG|NPC\\.DAT|NPCS\\.INV|PLAYERS\\.INV|GYPSY\\.DAT|CURRENT\\.DAY|"
               "LASTONE\\.ON|.*\\.LOG|.*\\.MSG|.*\\.ANS|.*\\.ASC|.*\\.RIP)$")
string(CONCAT kept_names ${kept_names})

file(STRINGS "${MANIFEST}" installed)
set(emptied "")
foreach(listed IN LISTS installed)
  set(path "$ENV{DESTDIR}${listed}")
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "${kept_names}")
    message(STATUS "Kept: ${path}")
  elseif(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    file(REMOVE "${path}")
    message(STATUS "Removed: ${path}")
    get_filename_component(dir "${path}" DIRECTORY)
    list(APPEND emptied "${dir}")
  else()
    message(STATUS "Not there: ${path}")
  endif()
endforeach()

# The deepest first, so a directory whose last subdirectory went goes too.
list(REMOVE_DUPLICATES emptied)
list(SORT emptied ORDER DESCENDING)
foreach(dir IN LISTS emptied)
  while(dir MATCHES "/kelvora(/|$)" AND IS_DIRECTORY "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*")
    if(left)
      message(STATUS "Kept: ${dir} (not empty)")
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    message(STATUS "Removed: ${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()

file(REMOVE "${MANIFEST}")
