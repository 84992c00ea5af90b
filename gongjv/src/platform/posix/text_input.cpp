#include "platform/text_input.h"

namespace gongjv::platform {

std::vector<std::string> program_arguments(int count, char** arguments) {
  return {arguments, arguments + count};
}

}  // namespace gongjv::platform
