# Widget-free libraries: a library that the integration's core (and the tools and tests that drive it
# without windows) links must not bring Qt Widgets in, directly or through what it links.
#
# epta_assert_links_no_widgets(target) stops the configuration when the target's link libraries,
# followed through every target they name, reach a widgets library. Call it once every target exists.
#
# As a script (cmake -DLIBRARY=file -P LinksNoWidgets.cmake) it reads the built library's dependencies
# with ldd and fails when a widgets library is among them; the test of each widget-free library.

set(EPTA_WIDGETS_LIBRARY_REGEX "Qt6?(::)?(Widgets|OpenGLWidgets|PrintSupport|Charts)")

function(_epta_link_items target out)
  set(items)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${target} TYPE)
    if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND items ${value})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

function(epta_assert_links_no_widgets target)
  set(pending ${target})
  set(seen)
  set(path_of_${target} "${target}")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    _epta_link_items(${current} items)
    foreach(item IN LISTS items)
      # Generator expressions name their libraries after the last ',' or ':' ($<LINK_ONLY:Qt6::Gui>,
      # $<LINK_LIBRARY:KEEP_LOADED,lib>); anything else in them is not a library.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" item "${item}")
      string(REGEX REPLACE "^.*," "" item "${item}")
      if(item MATCHES "^\\$<")
        continue()
      endif()
      if(item MATCHES "${EPTA_WIDGETS_LIBRARY_REGEX}")
        message(FATAL_ERROR "${target} must link no Qt Widgets, but reaches ${item} through: ${path_of_${current}} -> ${item}")
      endif()
      if(TARGET ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
          set(item ${aliased})
        endif()
        if(NOT DEFINED path_of_${item})
          set(path_of_${item} "${path_of_${current}} -> ${item}")
        endif()
        list(APPEND pending ${item})
      endif()
    endforeach()
  endwhile()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED LIBRARY)
  if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "no library ${LIBRARY}")
  endif()
  execute_process(COMMAND ldd "${LIBRARY}" OUTPUT_VARIABLE needed ERROR_VARIABLE error RESULT_VARIABLE result)
  # The list must be read in full: without Qt Core in it, ldd did not say what the library loads.
  if(NOT result EQUAL 0 OR NOT needed MATCHES "libQt6Core")
    message(FATAL_ERROR "ldd could not list what ${LIBRARY} loads (${result}): ${error}${needed}")
  endif()
  string(REGEX MATCHALL "[^\n\t ]*${EPTA_WIDGETS_LIBRARY_REGEX}[^\n\t ]*" found "${needed}")
  if(found)
    message(FATAL_ERROR "${LIBRARY} loads widgets libraries: ${found}\n${needed}")
  endif()
  message(STATUS "${LIBRARY} loads no widgets library")
endif()
