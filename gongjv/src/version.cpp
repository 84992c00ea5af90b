#include <gongjv>

#define GONGJV_TEXT(number) #number
#define GONGJV_NUMBER_TEXT(number) GONGJV_TEXT(number)

const char* gongjv::version() noexcept {
  return GONGJV_NUMBER_TEXT(GONGJV_VERSION_MAJOR) "." GONGJV_NUMBER_TEXT(
      GONGJV_VERSION_MINOR) "." GONGJV_NUMBER_TEXT(GONGJV_VERSION_PATCH);
}
