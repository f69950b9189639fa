# Element model, attribute table, document drawing and shape painting.
target_sources(engine_svg PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../src/Attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/DrawData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Elements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/EngineStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/Shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/SvgReader.cpp)

if(BUILD_TESTING)
  project_add_test(model_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/../tests/AttributesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../tests/ElementsTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../tests/GoldenTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../tests/ShapeTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../tests/SvgReaderTest.cpp
    LIBS engine::svg test_support)
endif()
