include("${CMAKE_CURRENT_LIST_DIR}/gongjvTargets.cmake")
