#include <gongjv>

int main() { return 0; }
