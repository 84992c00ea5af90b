/*
 * Turns a small index into a text attribute from one of two palettes; the functions ending in 1
 * return it, those ending in 2 make it current through de.
 */
#include <gongjv>

namespace gongjv {
namespace {

constexpr int outside_palette = 7;

}  // namespace

// Index 1 has no case of its own and gets 7, as any index outside 2 to 9 does.
int djde1(int index) {
  switch (index) {
    case 2:
      return 15;
    case 3:
      return 2;
    case 4:
      return 10;
    case 5:
      return 3;
    case 6:
      return 11;
    case 7:
      return 9;
    case 8:
      return 14;
    case 9:
      return 12;
    default:
      return outside_palette;
  }
}

void djde2(int index) {
  de(djde1(index));
}

int pzde1(int index) {
  switch (index) {
    case 1:
      return 15;
    case 2:
      return 10;
    case 3:
      return 11;
    case 4:
      return 14;
    case 5:
      return 4;  // red without intensity, unlike its neighbours
    default:
      return outside_palette;
  }
}

void pzde2(int index) {
  de(pzde1(index));
}

}  // namespace gongjv
