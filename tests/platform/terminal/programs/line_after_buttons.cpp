// A hover button, then a line read as a line-based program reads one: a click on "done" ends the
// console use, and the program asks for a line, reads it with std::getline and prints it back.
#include <chrono>
#include <gongjv>
#include <iostream>
#include <string>
#include <thread>

int main() {
  while (!gongjv::pddj_zj(2, gongjv::attribute::green | gongjv::attribute::intensity, "done")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  gongjv::end_console_use();
  std::cout << "line? " << std::flush;
  std::string line;
  std::getline(std::cin, line);
  std::cout << "read [" << line << "]" << std::endl;
}
