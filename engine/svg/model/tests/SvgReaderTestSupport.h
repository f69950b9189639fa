#pragma once

// Helpers of the model tests: loading inline documents and finding elements.

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <engine/svg/Elements.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

namespace engine::svg::testing_support {

// A loaded reader; the test fails when the document does not load.
inline std::unique_ptr<TSvgReader> Load(std::string_view svg) {
  InitEngine();
  auto reader = std::make_unique<TSvgReader>();
  EXPECT_TRUE(reader->LoadFromString(svg)) << svg;
  return reader;
}

// The element with the given id, cast to T (the test fails on a mismatch).
template <class T = TBaseElement>
T* ById(const TSvgReader& reader, std::string_view id) {
  TBaseElement* el = reader.FindElement(id);
  EXPECT_NE(el, nullptr) << "no element " << id;
  T* typed = dynamic_cast<T*>(el);
  EXPECT_NE(typed, nullptr) << "element " << id << " has another class";
  return typed;
}

// Draws the document into a fresh image of its own size.
inline raster::TRaster32 Render(TSvgReader& reader) {
  raster::TRaster32 img;
  reader.DrawImage(img, false);
  return img;
}

}  // namespace engine::svg::testing_support
