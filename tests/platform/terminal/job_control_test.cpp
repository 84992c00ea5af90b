// Programs as jobs of an interactive shell in tmux: stopped with Ctrl-Z, sent on with bg,
// started with &, brought back with fg. In the background they write nothing to the terminal;
// back in front, the menu shows its whole screen again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "tmux_session.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 20, columns = 60;
const std::string menu = GONGJV_BINARY_DIR "/examples/menu";
const std::string wenjian = GONGJV_BINARY_DIR "/app/wenjian";

// A field of /proc/PID/status or /proc/PID/io ("name: value").
long long process_figure(const std::string& pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + pid + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name + ":")) return std::stoll(line.substr(name.size() + 1));
  }
  return -1;
}

// The processor time the process has used, in clock ticks (user and system, /proc/PID/stat).
long long processor_ticks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  std::getline(in, stat);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after the command's name
  std::string field;
  long long user = 0, system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoll(field);
    if (number == 15) system = std::stoll(field);
  }
  return user + system;
}

class job_in_a_shell : public ::testing::Test {
 protected:
  // Writes to the terminal do not stop a job in the background (stty -tostop, the usual
  // setting), so that only the program keeps itself from drawing there.
  tmux_session pane{rows, columns, "PS1='$ ' exec bash --norc --noprofile -i"};

  void SetUp() override {
    command("stty -tostop; clear");
    ASSERT_TRUE(pane.wait_for([&] {
      const std::string screen = pane.capture(false);
      return screen.starts_with("$") && screen.find("stty") == std::string::npos;
    })) << pane.capture(false);
  }

  void command(const std::string& line) const {
    pane.type(line);
    pane.run({"send-keys", "Enter"});
  }

  bool shows(const std::string& text) const {
    return pane.capture(false).find(text) != std::string::npos;
  }

  // The shell's one job.
  std::string job_pid() const {
    const std::string shell = pane.format("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    std::string pid;
    children >> pid;
    return pid;
  }

  // The job, in the background, makes no write call while it sleeps twenty times (twenty frames
  // of the menu) or uses a third of a second of processor time, whichever comes first.
  void expect_silent_in_the_background() const {
    const std::string pid = job_pid();
    ASSERT_FALSE(pid.empty());
    // a job just started with & may still be starting; its first frames asleep mark the end
    const long long started = process_figure(pid, "status", "voluntary_ctxt_switches");
    EXPECT_TRUE(pane.wait_for(
        [&] { return process_figure(pid, "status", "voluntary_ctxt_switches") >= started + 5; }));
    const long long writes = process_figure(pid, "io", "syscw");
    const long long sleeps = process_figure(pid, "status", "voluntary_ctxt_switches");
    const long long ticks = processor_ticks(pid);
    ASSERT_GE(writes, 0);
    EXPECT_TRUE(pane.wait_for([&] {
      return process_figure(pid, "status", "voluntary_ctxt_switches") >= sleeps + 20 ||
             processor_ticks(pid) >= ticks + sysconf(_SC_CLK_TCK) / 3;
    }));
    EXPECT_EQ(process_figure(pid, "io", "syscw"), writes);
    EXPECT_EQ(pane.format("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
  }
};

using menu_as_a_job = job_in_a_shell;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How a job reaches the background and comes back to the front.
struct job_path {
  std::string name;
  bool started_in_background;  // with &; otherwise started in front and stopped with Ctrl-Z
  bool sent_on;                // bg after Ctrl-Z
  friend void PrintTo(const job_path& path, std::ostream* out) { *out << path.name; }
};

class menu_job_path : public menu_as_a_job, public ::testing::WithParamInterface<job_path> {};

// Back in front, the menu's screen is whole again: the title, the buttons, the status line with
// the last click, and the help line, as it was before it went.
TEST_P(menu_job_path, comes_back_whole_and_draws_nothing_behind) {
  const job_path& path = GetParam();
  command(quoted(menu) + (path.started_in_background ? " &" : ""));
  if (!path.started_in_background) {
    ASSERT_TRUE(pane.wait_for([&] { return shows("菜单"); })) << pane.capture(false);
    pane.type("\x1b[<0;11;6M\x1b[<0;11;6m");  // a click on 设置
    ASSERT_TRUE(pane.wait_for([&] { return shows("点击了 设置"); }));
  }
  const std::vector<std::string> frame = lines_of(pane.capture(false));
  if (!path.started_in_background) {
    pane.run({"send-keys", "C-z"});
    ASSERT_TRUE(pane.wait_for([&] { return shows("Stopped"); })) << pane.capture(false);
    EXPECT_EQ(pane.format("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
    if (path.sent_on) command("bg");
  }
  if (path.started_in_background || path.sent_on) {
    ASSERT_TRUE(pane.wait_for([&] { return !job_pid().empty(); }));
    expect_silent_in_the_background();
    EXPECT_FALSE(shows("菜单")) << pane.capture(false);
  }

  command("fg");
  EXPECT_TRUE(pane.wait_for([&] {
    return shows("菜单") && shows("mouse: light a button") && shows("more: [帮助]");
  })) << pane.capture(false);
  if (!path.started_in_background) {
    EXPECT_TRUE(pane.wait_for([&] { return lines_of(pane.capture(false)) == frame; }))
        << "before:\n"
        << ::testing::PrintToString(frame) << "\nafter:\n"
        << pane.capture(false);
  }
  EXPECT_EQ(pane.format("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0");

  pane.type("q");
  EXPECT_TRUE(pane.wait_for([&] {
    return pane.format("#{alternate_on} #{mouse_any_flag} #{cursor_flag}") == "0 0 1" &&
           job_pid().empty();
  })) << pane.capture(false);
}

INSTANTIATE_TEST_SUITE_P(paths, menu_job_path,
                         ::testing::Values(job_path{"ctrl_z_bg_fg", false, true},
                                           job_path{"ctrl_z_fg", false, false},
                                           job_path{"started_with_ampersand_then_fg", true, false}),
                         [](const auto& info) { return info.param.name; });

// wenjian's progress line stops while the job is in the background: it neither draws over the
// shell's prompt nor, when the job ends there, erases the line the prompt is on.
TEST_F(job_in_a_shell, wenjian_draws_no_progress_line_in_the_background) {
  temp_folder folder;
  command("cd " + quoted(folder.at()) + " && " + quoted(wenjian) + " --stats 7 7 t/");
  ASSERT_TRUE(pane.wait_for([&] { return shows(" / 960800  "); })) << pane.capture(false);
  pane.run({"send-keys", "C-z"});
  ASSERT_TRUE(pane.wait_for([&] { return shows("Stopped"); })) << pane.capture(false);
  command("bg");
  ASSERT_TRUE(pane.wait_for([&] { return shows("$ bg"); }));
  expect_silent_in_the_background();
  command("kill %1; echo prompt kept");
  EXPECT_TRUE(pane.wait_for([&] { return job_pid().empty() && shows("prompt kept"); }));
  EXPECT_TRUE(shows("$ kill %1; echo prompt kept")) << pane.capture(false);
}

}  // namespace
}  // namespace gongjv::testing
