#pragma once

// The attribute table: every attribute record of an element (attributes as
// written and CSS declarations, in precedence order) goes through one
// dispatcher, which picks a handler by the record's NameHash. Unknown names
// are ignored.

#include <string_view>

namespace engine::svg {

class TBaseElement;
struct TSvgAttrib;

// Applies one record to the element's fields and draw data. Raises only the
// transform error "Invalid matrix scaling factor (0)".
void ApplyAttribute(TBaseElement& element, const TSvgAttrib& attrib);

}  // namespace engine::svg
