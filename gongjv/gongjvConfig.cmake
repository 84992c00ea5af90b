include("${CMAKE_CURRENT_LIST_DIR}/gongjvTargets.cmake")

# The components name the form installed: shared or static. Asking for the other form fails, and
# so does a name that is neither, rather than passing unseen.
get_target_property(gongjv_type gongjv::gongjv TYPE)
if(gongjv_type STREQUAL "SHARED_LIBRARY")
  set(gongjv_shared_FOUND TRUE)
else()
  set(gongjv_static_FOUND TRUE)
endif()
unset(gongjv_type)
foreach(component IN LISTS gongjv_FIND_COMPONENTS)
  if(NOT component MATCHES "^(shared|static)$")
    set(gongjv_FOUND FALSE)
    set(gongjv_NOT_FOUND_MESSAGE
        "gongjv has no component \"${component}\": its components are shared and static")
    return()
  endif()
  if(gongjv_FIND_REQUIRED_${component} AND NOT gongjv_${component}_FOUND)
    set(gongjv_FOUND FALSE)
    set(gongjv_NOT_FOUND_MESSAGE "this gongjv is not ${component}: -DBUILD_SHARED_LIBS=ON builds "
                                 "a shared one, OFF (the default) a static one")
    return()
  endif()
endforeach()
