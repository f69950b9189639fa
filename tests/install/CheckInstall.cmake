# Installs the build into a scratch prefix and checks that each window program
# arrives with its headless twin, its desktop entry and its icon, and that the
# entry starts the program and names the icon.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program tarvex quendle fostrik)
  foreach(file bin/${program} bin/${program}-cli share/applications/${program}.desktop
               share/icons/hicolor/scalable/apps/${program}.svg)
    if(NOT EXISTS "${PREFIX}/${file}")
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  file(STRINGS "${PREFIX}/share/applications/${program}.desktop" entry)
  foreach(line "[Desktop Entry]" "Type=Application" "Exec=${program}" "Icon=${program}")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${program}.desktop lacks the line ${line}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
