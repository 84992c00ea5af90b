/*
 * Drives a private tmux server through the tmux command line. The constructor picks a socket path
 * and starts the server with one session; type, capture and format each hand a command to run,
 * which spawns a tmux client on that socket, waits for it and returns its output, or throws if it
 * fails. The pane changes in its own time after a command returns, so results are awaited by
 * polling with wait_for.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace gongjv::testing {
namespace {

constexpr auto patience = std::chrono::seconds(10);

}  // namespace

// Nothing can be escaped inside single quotes, so a quote in the path closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& path) {
  std::string text = "'";
  for (char c : path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

tmux_session::tmux_session(int rows, int columns, const std::string& command) {
  static std::atomic<int> count = 0;
  // The process id separates test programs running at once, the counter the sessions within one.
  socket_ = "/tmp/gongjv-test-tmux-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
       std::to_string(rows), command});
}

tmux_session::~tmux_session() {
  // run throws when tmux fails, and an exception that left a destructor would end the test
  // program.
  try {
    run({"kill-server"});
  } catch (const std::exception&) {
    // The server is gone already.
  }
  unlink(socket_.c_str());  // tmux leaves it behind
}

// What tmux prints goes to a file, not a pipe: the server that new-session starts keeps the
// client's standard output open, so a pipe would never end.
std::string tmux_session::run(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  std::vector<char*> argv;
  // argv points into the strings of arguments, which must not change until the spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  char printed_path[] = "/tmp/gongjv-tmux-XXXXXX";
  const int printed = mkstemp(printed_path);
  if (printed < 0) throw std::runtime_error("mkstemp");
  // The descriptor keeps the file usable without its name, so no path has to be removed later,
  // even on a throw.
  unlink(printed_path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, printed, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A test run inside tmux must not reach the tmux it runs in.
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) {
    if (std::string_view(*variable).substr(0, 5) != "TMUX=") environment.push_back(*variable);
  }
  environment.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ran = failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
  std::string text;
  char buffer[4096];
  // The client wrote through a duplicate of this descriptor and moved the shared offset to the
  // end; pread takes its own offset, the length read so far.
  for (ssize_t count;
       (count = pread(printed, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(printed);
  if (!ran) {
    std::string command;
    for (const auto& argument : arguments) command += argument + ' ';
    throw std::runtime_error(command + "failed");
  }
  return text;
}

void tmux_session::type(const std::string& bytes) const {
  // With -l the bytes are not looked up as key names: "Enter" types five letters.
  run({"send-keys", "-l", bytes});
}

std::string tmux_session::capture(bool with_colours) const {
  return with_colours ? run({"capture-pane", "-p", "-e"}) : run({"capture-pane", "-p"});
}

std::string tmux_session::format(const std::string& text) const {
  std::string shown = run({"display-message", "-p", text});
  if (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return shown;
}

bool tmux_session::wait_for(const std::function<bool()>& seen) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!seen()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool tmux_session::line_typed_comes_back(const std::string& text) const {
  type(text);
  run({"send-keys", "Enter"});
  return wait_for([&] {
    // Without colours, as escape sequences could stand in the middle of text and hide it from
    // find.
    const std::string shown = capture(false);
    const auto first = shown.find(text);
    return first != std::string::npos && shown.find(text, first + 1) != std::string::npos;
  });
}

}  // namespace gongjv::testing
