#include <gongjv>
