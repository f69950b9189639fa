# XML tokenizer, element tree, character references and CSS class styles.
target_sources(engine_svg PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/src/XmlParser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/CharRefs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/ClassStyles.cpp)

if(BUILD_TESTING)
  project_add_test(xml_tests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/NameHashTest.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/XmlParserTest.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/ClassStylesTest.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/CharRefsTest.cpp
    LIBS engine::svg)
endif()
