#include "support/one_node_slurm.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace gongjv::testing {
namespace {

using namespace std::chrono_literals;

// The program's full path: on PATH, or where Debian puts daemons; empty when neither has it.
std::string installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A TCP port of the loopback address that nothing listens on now.
int free_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(socket);
  return port;
}

std::string last_lines(const std::string& file, std::size_t count) {
  std::ifstream in(file);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > count) lines.pop_front();
  }
  std::string text;
  for (const auto& line : lines) text += "\n    " + line;
  return text.empty() ? "\n    (nothing)" : text;
}

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, got);
    }
    ::pclose(pipe);
  }
  return text;
}

// Slurm names a host by its name up to the first dot.
std::string short_host_name() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  const std::string host = name;
  return host.substr(0, host.find('.'));
}

// Variables that point Slurm's clients at another cluster or job, or change what they ask for.
void clear_slurm_environment() {
  std::vector<std::string> names;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    for (const char* prefix : {"SLURM_", "SBATCH_", "SRUN_", "SALLOC_"}) {
      if (entry.starts_with(prefix)) names.push_back(entry.substr(0, entry.find('=')));
    }
  }
  for (const auto& name : names) ::unsetenv(name.c_str());
}

// Ends every process whose environment holds variable: the daemons, and what they started,
// which outlives them (a step's slurmstepd keeps trying to reach a controller that has ended,
// and its tasks), but no process of the machine's own.
void end_processes_with(const std::string& variable) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != name.npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid == ::getpid()) continue;
    std::istringstream environment(temp_folder::read_file(entry.path().string() + "/environ"));
    for (std::string entry_text; std::getline(environment, entry_text, '\0');) {
      if (entry_text == variable) {
        ::kill(pid, SIGKILL);
        break;
      }
    }
  }
}

}  // namespace

one_node_slurm::one_node_slurm() : node_(short_host_name()) {
  if (::geteuid() != 0) {
    why_not_ = "its daemons run as root (SlurmUser=root), and this test runs as uid " +
               std::to_string(::geteuid());
    return;
  }
  for (const char* program :
       {"munged", "slurmctld", "slurmd", "sinfo", "srun", "sbatch", "scontrol"}) {
    if (installed(program).empty()) {
      why_not_ = std::string(program) +
                 " is not installed (Debian packages munge, slurmctld, slurmd and slurm-client)";
      return;
    }
  }
  const int cpus = std::max(4, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
  const std::string at = folder_.at();
  // munged serves its socket only below folders that everyone may pass through.
  std::filesystem::permissions(at, std::filesystem::perms::owner_all |
                                       std::filesystem::perms::group_exec |
                                       std::filesystem::perms::others_exec);
  {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string key(1024, '\0');
    random.read(key.data(), static_cast<std::streamsize>(key.size()));
    temp_folder::write_file(at + "munge.key", key);
    std::filesystem::permissions(
        at + "munge.key", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  for (const char* folder : {"state", "spool"}) std::filesystem::create_directory(at + folder);
  // The node offers at least 4 CPUs whatever the machine has: config_overrides keeps slurmd
  // from draining a node that has fewer. Jobs share the node by CPUs, so that a job need not
  // wait for the one before it to be cleared away.
  const int controller_port = free_port();
  int node_port = free_port();
  while (node_port == controller_port) node_port = free_port();
  std::ostringstream configuration;
  configuration << "ClusterName=wenjian-test\n"
                << "SlurmctldHost=" << node_ << "(127.0.0.1)\n"
                << "SlurmctldPort=" << controller_port << "\n"
                << "SlurmdPort=" << node_port << "\n"
                << "SlurmUser=root\nSlurmdUser=root\n"
                << "AuthType=auth/munge\nCredType=cred/munge\n"
                << "AuthInfo=socket=" << at << "munge.socket\n"
                << "StateSaveLocation=" << at << "state\n"
                << "SlurmdSpoolDir=" << at << "spool\n"
                << "SlurmctldPidFile=" << at << "slurmctld.pid\n"
                << "SlurmdPidFile=" << at << "slurmd.pid\n"
                << "SlurmctldLogFile=" << at << "slurmctld.log\n"
                << "SlurmdLogFile=" << at << "slurmd.log\n"
                << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                << "JobAcctGatherType=jobacct_gather/none\n"
                << "AccountingStorageType=accounting_storage/none\n"
                << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
                << "MpiDefault=none\nMailProg=/bin/true\nReturnToService=2\n"
                << "SlurmdParameters=config_overrides\n"
                << "NodeName=" << node_ << " NodeAddr=127.0.0.1 CPUs=" << cpus << " State=UNKNOWN\n"
                << "PartitionName=test Nodes=" << node_ << " Default=YES MaxTime=INFINITE "
                << "State=UP\n";
  temp_folder::write_file(at + "slurm.conf", configuration.str());
  clear_slurm_environment();
  ::setenv("SLURM_CONF", (at + "slurm.conf").c_str(), 1);
  watch_over();

  why_not_ =
      start("munged", {"--foreground", "--socket=" + at + "munge.socket",
                       "--key-file=" + at + "munge.key", "--log-file=" + at + "munged.log",
                       "--pid-file=" + at + "munged.pid", "--seed-file=" + at + "munge.seed"});
  if (!why_not_.empty()) return;
  const auto socket = at + "munge.socket";
  if (!wait_until([&] { return std::filesystem::exists(socket); }, "munged made no socket")) return;
  why_not_ = start("slurmctld", {"-D", "-f", at + "slurm.conf"});
  if (why_not_.empty()) why_not_ = start("slurmd", {"-D", "-N", node_, "-f", at + "slurm.conf"});
  if (!why_not_.empty()) return;
  const auto state = "sinfo --noheader --nodes=" + node_ + " --format=%t 2>/dev/null";
  wait_until([&] { return output_of(state) == "idle\n"; }, "the node takes no jobs");
}

one_node_slurm::~one_node_slurm() {
  // The node first, then its controller, then the credentials both use.
  for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) {
    if (daemon->pid == 0) continue;
    ::kill(daemon->pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (::waitpid(daemon->pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(daemon->pid, SIGKILL);
        ::waitpid(daemon->pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  if (guardian_ > 0) {
    end_processes_with("SLURM_CONF=" + folder_.at("slurm.conf"));
    // All is ended: the guardian may go without doing anything.
    const char done = 1;
    [[maybe_unused]] const auto written = ::write(guardian_pipe_, &done, 1);
    ::close(guardian_pipe_);
    ::waitpid(guardian_, nullptr, 0);
  }
}

// A process of its own session, so that the signal that ends this test program (a crash, a
// timeout, Ctrl-C) leaves it be, waits for the program to end: when it ends without ending the
// cluster, the guardian ends every process the cluster started and removes its folder.
void one_node_slurm::watch_over() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  const std::string variable = "SLURM_CONF=" + folder_.at("slurm.conf");
  const std::filesystem::path folder = folder_.at();
  guardian_ = ::fork();
  if (guardian_ == 0) {
    ::setsid();
    ::close(ends[1]);
    // Holding no pipe of the program's open: whoever reads its output sees it end.
    const int nothing = ::open("/dev/null", O_RDWR);
    for (int stream : {0, 1, 2}) ::dup2(nothing, stream);
    char done = 0;
    ssize_t got = 0;
    while ((got = ::read(ends[0], &done, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) {
      end_processes_with(variable);
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    ::_exit(0);
  }
  ::close(ends[0]);
  guardian_pipe_ = ends[1];
}

std::string one_node_slurm::start(const std::string& name,
                                  const std::vector<std::string>& arguments) {
  const std::string program = installed(name);
  const std::string output = folder_.at(name + ".out");
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return "cannot start " + name;
  if (pid == 0) {
    const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  daemons_.push_back({name, pid});
  return {};
}

bool one_node_slurm::wait_until(const std::function<bool()>& ready, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!ready()) {
    for (auto& daemon : daemons_) {
      int status = 0;
      if (daemon.pid > 0 && ::waitpid(daemon.pid, &status, WNOHANG) == daemon.pid) {
        daemon.pid = 0;
        why_not_ =
            failure(daemon.name + (WIFEXITED(status)
                                       ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                       : " ended by signal " + std::to_string(WTERMSIG(status))));
        return false;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      why_not_ = failure(what + " within 10 s");
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string one_node_slurm::failure(const std::string& what) const {
  std::string text = what;
  for (const auto& daemon : daemons_) {
    text += "; " + daemon.name + " wrote:" + last_lines(folder_.at(daemon.name + ".out"), 6);
  }
  return text;
}

}  // namespace gongjv::testing
