# Values (numbers, lengths, colours, transforms, base64) and path data.
target_sources(engine_svg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Values.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Colors.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/ColorNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/Transform.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/SvgPath.cpp)

if(BUILD_TESTING)
  set(values_test_sources "")
  foreach(name ValuesTest ColorsTest TransformTest SvgPathTest)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
      list(APPEND values_test_sources ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
    endif()
  endforeach()
  if(values_test_sources)
    project_add_test(values_tests SOURCES ${values_test_sources} LIBS engine::svg)
  endif()
endif()
