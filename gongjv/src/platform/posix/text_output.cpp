#include "platform/text_output.h"

namespace gongjv::platform {

void route_standard_text() {}

void hold_text_in(unsigned) {}

unsigned text_code_page() {
  return 65001;
}

void write_library_text(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

}  // namespace gongjv::platform
