// One owner of the terminal: threads that break the one-thread rule of the console functions,
// and two copies of the library in one process, still leave the terminal as it was found,
// whether the program ends normally or by Ctrl-C.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdint>
#include <gongjv>
#include <iostream>
#include <string>

#include "support/pty_child.h"
#include "terminal_left_as_found.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 24, columns = 80;

enum class ending { normal_exit, ctrl_c };

std::string ending_name(const ::testing::TestParamInfo<ending>& info) {
  return info.param == ending::normal_exit ? "normal_exit" : "ctrl_c";
}

// Runs body on a terminal and ends it as asked: body calls link.ready() once it has drawn, and
// with a normal exit returns when told to go, Ctrl-C ending it otherwise.
left_behind run_and_end(ending how, void (*body)(child_link&, ending)) {
  pty_child child(rows, columns, [&](child_link& link) { body(link, how); });
  child.wait_ready();
  if (how == ending::ctrl_c) {
    child.type("\x03");
  } else {
    child.go();
  }
  const int status = child.wait_exit();
  EXPECT_EQ(status, how == ending::ctrl_c ? 128 + SIGINT : 0);
  return look_at(child.output(), child.input_mode());
}

// A program of two threads drawing against each other (programs/two_threads_drawing.cpp),
// started on the terminal as a shell starts it, many times, ended each way.
class two_threads : public ::testing::TestWithParam<ending> {};

TEST_P(two_threads, drawing_against_each_other_leave_the_terminal_as_found) {
  const bool ctrl_c = GetParam() == ending::ctrl_c;
  for (int run = 0; run < 12; ++run) {
    pty_child child(rows, columns, [ctrl_c](child_link&) {
      execl(GONGJV_TWO_THREADS_DRAWING, GONGJV_TWO_THREADS_DRAWING, ctrl_c ? "0" : "300",
            static_cast<char*>(nullptr));
      std::_Exit(127);
    });
    if (ctrl_c) {
      child.wait_output("[drawing]");
      child.type("\x03");
    }
    EXPECT_EQ(child.wait_exit(), ctrl_c ? 128 + SIGINT : 0) << "run " << run;
    EXPECT_EQ(look_at(child.output(), child.input_mode()), as_found(1)) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(endings, two_threads,
                         ::testing::Values(ending::normal_exit, ending::ctrl_c), ending_name);

// The program's own drawing: a screen of its own until it ends, a title, colours, the mouse.
void program_draws() {
  static const full_screen whole_screen;
  set_size_and_title(columns, rows, "program");
  set_colour(0x1C);
  mouse_position(true, true);
  std::cout << "drawn by the program" << std::flush;
}

void plugin_draws() {
  void* plugin = dlopen(GONGJV_DRAWING_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  if (!plugin) std::exit(90);
  auto* draw = reinterpret_cast<void (*)()>(dlsym(plugin, "plugin_draws"));
  if (!draw) std::exit(91);
  draw();
}

struct first_in {
  const char* name;
  void (*first)();
  void (*second)();
  // The plug-in's guard ends with its drawing: drawing first, it has a screen of its own before
  // the program's; drawing second, inside the program's, it changes nothing.
  std::size_t screens;
};

class plugin_with_its_own_copy : public ::testing::TestWithParam<std::tuple<first_in, ending>> {};

TEST_P(plugin_with_its_own_copy, and_the_program_restore_the_terminal_once) {
  static first_in order;
  order = std::get<0>(GetParam());
  const left_behind seen = run_and_end(std::get<1>(GetParam()), [](child_link& link, ending how) {
    order.first();
    order.second();
    set_colour(0x1A);
    std::cout << "the program draws on" << std::flush;
    link.ready();
    if (how == ending::normal_exit) return link.wait_go();
    for (;;) pause();
  });
  EXPECT_EQ(seen, as_found(order.screens));
}

INSTANTIATE_TEST_SUITE_P(
    orders_and_endings, plugin_with_its_own_copy,
    ::testing::Combine(::testing::Values(first_in{"program_first", program_draws, plugin_draws, 1},
                                         first_in{"plugin_first", plugin_draws, program_draws, 2}),
                       ::testing::Values(ending::normal_exit, ending::ctrl_c)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             ending_name({std::get<1>(info.param), info.index});
    });

// GONGJV_CONSOLE_OWNER as a copy of the library in this program image sets it for a record at
// address.
std::string owner_marker(const void* address) {
  const auto* random = reinterpret_cast<const unsigned char*>(getauxval(AT_RANDOM));
  std::string token;
  for (int at = 0; at < 16; ++at) {
    token += "0123456789abcdef"[random[at] >> 4];
    token += "0123456789abcdef"[random[at] & 0xF];
  }
  return std::to_string(getpid()) + ' ' +
         std::to_string(reinterpret_cast<std::uintptr_t>(address)) + ' ' + token;
}

// An exec keeps the process's id and its environment, the owner's variable among them, but the
// record it names is gone with the program image: the new program owns the terminal itself.
TEST(owner_before_an_exec, is_not_looked_for_in_the_new_program) {
  pty_child child(rows, columns, [](child_link& link) {
    set_colour(0x1E);
    std::cout << "drawn" << std::flush;
    link.ready();
    execl(GONGJV_BINARY_DIR "/app/wenjian", "wenjian", "--version", static_cast<char*>(nullptr));
    std::exit(92);
  });
  child.wait_ready();
  EXPECT_EQ(child.wait_exit(), 0);
  EXPECT_NE(child.output().find("wenjian "), std::string::npos) << child.output();
}

// A copy of another make that cannot use the owner's calls (its record's layout, then its size,
// are not this copy's) says so and changes nothing on the terminal, rather than making a second
// restore.
TEST(owner_of_another_layout, is_named_and_nothing_is_changed) {
  pty_child child(rows, columns, [](child_link& link) {
    static const std::uint32_t other_layout[16] = {99, sizeof other_layout};
    setenv("GONGJV_CONSOLE_OWNER", owner_marker(other_layout).c_str(), 1);
    std::string said;
    set_message_sink([&](std::string_view line) { said += line; });
    {
      const full_screen whole_screen;
      set_size_and_title(columns, rows, "program");
      set_colour(0x1E);
      hide_cursor();
      std::cout << "drawn" << std::flush;
    }
    std::cout << (said.find("another copy of gongjv") != std::string::npos ? "[named]" : "")
              << std::flush;
    link.ready();
  });
  child.wait_ready();
  EXPECT_EQ(child.wait_exit(), 0);
  const std::string& bytes = child.output();
  EXPECT_NE(bytes.find("drawn[named]"), std::string::npos) << bytes;
  for (std::string_view change : {"\x1b[?1049h", "\x1b]0;", "\x1b[22;0t", "\x1b[?25l", "44m"}) {
    EXPECT_EQ(count_of(bytes, change), 0u) << change;
  }
}

}  // namespace
}  // namespace gongjv::testing
