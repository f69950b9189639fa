# Element model, attribute table, document drawing and shape painting.
target_sources(engine_svg PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/Attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/DrawData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Elements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/EngineStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/SvgReader.cpp)
