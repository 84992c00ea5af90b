#include <gongjv>

// The header names every function of a program built in libstdc++'s debug mode apart from a
// normal build's, and this library's sources define them under the normal names.
#ifdef _GLIBCXX_DEBUG
#error "gongjv is built without _GLIBCXX_DEBUG: a program built with it is refused at link time"
#endif

#define GONGJV_TEXT(number) #number
#define GONGJV_NUMBER_TEXT(number) GONGJV_TEXT(number)

const char* gongjv::version() noexcept {
  return GONGJV_NUMBER_TEXT(GONGJV_VERSION_MAJOR) "." GONGJV_NUMBER_TEXT(
      GONGJV_VERSION_MINOR) "." GONGJV_NUMBER_TEXT(GONGJV_VERSION_PATCH);
}
