// The cells a text takes on the console. The centring helpers and bracket layouts count in
// them, so that a label sits flush against its brackets and lights over the cells it covers.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/console.h"

namespace gongjv {

// The cells text takes when the console draws it in encoding. In UTF-8 an East Asian wide or
// fullwidth character takes two, a combining mark, format or control character none, and any
// other character one; every ASCII byte takes one, as it always has; and each byte that starts
// no well-formed character takes one, the replacement mark a terminal draws for it. In one cell
// per byte, the count of bytes.
std::size_t display_cells(std::string_view text, platform::text_encoding encoding);

// The cells text takes on standard output's console, as it shows the text: a character a
// terminal's character set lacks is drawn as '?', one cell.
std::size_t cells_on_output(std::string_view text);

}  // namespace gongjv
