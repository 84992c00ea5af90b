// The real programs with one system call made to fail: for every case the status and the
// message are right, an output that was not replaced holds its old bytes, and no temporary
// file is left. Adding a case is one line of the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <gongjv>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fault_injection/programs.h"

namespace gongjv::testing {
namespace {

const std::string plain = [] {
  std::string bytes(64 * 1024, '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at * 7 + 3);
  return bytes;
}();
const std::string old_output = "old output\n";
const std::string synced_not =
    "输出文件已换成新内容，但无法同步其所在的文件夹，系统崩溃后新内容可能丢失: ";

enum output_after { old_kept, new_content };

struct jami_fault {
  const char* name;
  const char* faults;  // GONGJV_FAULTS
  std::vector<std::string> arguments;
  int status;
  std::string message;  // all of standard error
  output_after output;  // of the file out
};
void PrintTo(const jami_fault& c, std::ostream* out) {
  *out << c.name;
}

// The scratch folder holds in (64 KiB), in.enc (its envelope) and out (an old output).
class jami_in_a_folder : public programs_in_a_folder {
 protected:
  void SetUp() override {
    write("in", plain);
    write("in.enc", jami::encryptFiveTimes(plain));
    write("out", old_output);
  }
};

class jami_under_faults : public jami_in_a_folder,
                          public ::testing::WithParamInterface<jami_fault> {};

TEST_P(jami_under_faults, give_the_right_status_and_message_and_leave_no_partial_file) {
  const jami_fault& c = GetParam();
  auto run = this->run(jami_program, c.arguments, c.faults);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.standard_error, c.message);
  EXPECT_EQ(run.standard_output, "");
  const std::string new_output = c.arguments[0] == "encrypt" ? read("in.enc") : plain;
  EXPECT_TRUE(read("out") == (c.output == old_kept ? old_output : new_output));
  EXPECT_EQ(names(), (std::set<std::string>{"in", "in.enc", "out"}));
}

// What a message adds when the output file could be written but its folder takes no new file.
const std::string folder_refuses =
    "its folder cannot take the new file that replaces it (an output is replaced whole, never "
    "written in place): ";

INSTANTIATE_TEST_SUITE_P(
    fault_injection, jami_under_faults,
    ::testing::Values(
        // clang-format off
jami_fault{"input_not_opened", "open:EACCES", {"encrypt", "in", "out"}, 1, "无法打开输入文件: in: Permission denied\n", old_kept},
jami_fault{"input_not_read", "read:EIO", {"encrypt", "in", "out"}, 1, "无法读取输入文件: in: Input/output error\n", old_kept},
jami_fault{"read_interrupted_once", "read:EINTR:0:1", {"encrypt", "in", "out"}, 0, "", new_content},
jami_fault{"output_folder_not_opened", "open:EACCES:1", {"encrypt", "in", "out"}, 1, "无法打开输出文件: out: " + folder_refuses + "Permission denied\n", old_kept},
jami_fault{"no_room_for_a_new_file", "openat:ENOSPC", {"encrypt", "in", "out"}, 1, "无法打开输出文件: out: " + folder_refuses + "No space left on device\n", old_kept},
jami_fault{"no_unnamed_files_here", "openat:EOPNOTSUPP:0:1", {"encrypt", "in", "out"}, 0, "", new_content},
jami_fault{"no_new_files_at_all", "openat:EOPNOTSUPP", {"encrypt", "in", "out"}, 1, "无法打开输出文件: out: " + folder_refuses + "Operation not supported\n", old_kept},
jami_fault{"disk_full", "write:ENOSPC", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: No space left on device\n", old_kept},
jami_fault{"quota_exceeded", "write:EDQUOT", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Disk quota exceeded\n", old_kept},
jami_fault{"device_fails_a_write", "write:EIO", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Input/output error\n", old_kept},
jami_fault{"write_interrupted_once", "write:EINTR:0:1", {"encrypt", "in", "out"}, 0, "", new_content},
jami_fault{"file_sync_fails", "fsync:EIO", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Input/output error\n", old_kept},
jami_fault{"naming_fails", "linkat:EMLINK", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Too many links\n", old_kept},
jami_fault{"rename_fails", "renameat:EXDEV", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Invalid cross-device link\n", old_kept},
jami_fault{"named_file_not_written", "openat:EOPNOTSUPP:0:1,write:ENOSPC", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: No space left on device\n", old_kept},
jami_fault{"named_file_not_renamed", "openat:EOPNOTSUPP:0:1,renameat:EIO", {"encrypt", "in", "out"}, 1, "无法写入输出文件: out: Input/output error\n", old_kept},
jami_fault{"folder_sync_fails_after_the_rename", "fsync:EIO:1", {"encrypt", "in", "out"}, 1, synced_not + "out: Input/output error\n", new_content},
jami_fault{"decrypt_disk_full", "write:ENOSPC", {"decrypt", "in.enc", "out"}, 1, "无法写入输出文件: out: No space left on device\n", old_kept},
jami_fault{"decrypt_rename_refused", "renameat:EACCES", {"decrypt", "in.enc", "out"}, 1, "无法写入输出文件: out: Permission denied\n", old_kept},
jami_fault{"new_output_disk_full", "write:ENOSPC", {"encrypt", "in", "new"}, 1, "无法写入输出文件: new: No space left on device\n", old_kept},
jami_fault{"stream_full", "write:ENOSPC", {"decrypt", "in.enc", "/dev/stdout"}, 1, "无法写入输出文件: /dev/stdout: No space left on device\n", old_kept},
jami_fault{"device_not_opened", "open:EACCES:1", {"encrypt", "in", "/dev/null"}, 1, "无法打开输出文件: /dev/null: Permission denied\n", old_kept},
jami_fault{"verify_not_opened", "open:EACCES", {"verify", "in.enc"}, 2, "jami: cannot read in.enc: Permission denied\n", old_kept},
jami_fault{"verify_not_read", "read:EIO", {"verify", "in.enc"}, 2, "jami: cannot read in.enc: Input/output error\n", old_kept},
jami_fault{"out_of_memory", "new:ENOMEM:20", {"encrypt", "in", "out"}, 1, "jami: out of memory\n", old_kept}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

// A kill -9 in the one call between naming the finished temporary file and renaming it over the
// output leaves that file beside the untouched output; the next run in the folder removes it.
TEST_F(jami_in_a_folder, what_a_run_killed_before_its_rename_left_goes_with_the_next_run) {
  ::setenv("GONGJV_KILL_AT", "renameat", 1);
  auto killed = run(jami_program, {"encrypt", "in", "out"}, "openat:EIO:0:0");
  ::unsetenv("GONGJV_KILL_AT");
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  EXPECT_EQ(read("out"), old_output);
  auto left = names();
  for (const char* name : {"in", "in.enc", "out"}) left.erase(name);
  ASSERT_EQ(left.size(), 1u);
  const std::string leftover = *left.begin();
  EXPECT_TRUE(leftover.starts_with(".jami-") && leftover.ends_with(".tmp")) << leftover;
  EXPECT_EQ(read(leftover), read("in.enc"));

  auto next = run(jami_program, {"decrypt", "in.enc", "out"});
  EXPECT_EQ(next.status, 0) << next.standard_error;
  EXPECT_EQ(read("out"), plain);
  EXPECT_EQ(names(), (std::set<std::string>{"in", "in.enc", "out"}));
}

// An input cut short or grown by another process while jami reads it: refused with one line,
// nothing written, whichever check sees it (the read ending early, one more byte found after
// the size told, or the size no longer the one told).
struct changing_input {
  const char* name;
  const char* resize;  // GONGJV_RESIZE_AT_READ
  std::vector<std::string> arguments;
  int status;
  std::string message;  // all of standard error
  bool hex_input;       // standard input is the hex form of in.enc, else in's bytes
};
void PrintTo(const changing_input& c, std::ostream* out) {
  *out << c.name;
}

class jami_input_changing : public jami_in_a_folder,
                            public ::testing::WithParamInterface<changing_input> {};

TEST_P(jami_input_changing, is_refused_and_nothing_is_written) {
  const changing_input& c = GetParam();
  ::setenv("GONGJV_RESIZE_AT_READ", c.resize, 1);
  // Preloaded, failing no call.
  auto run = this->run(jami_program, c.arguments, "openat:EIO:0:0",
                       c.hex_input ? jami::encryptToHex(plain) : plain);
  ::unsetenv("GONGJV_RESIZE_AT_READ");
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.standard_error, c.message);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(read("out"), old_output);
  EXPECT_EQ(names(), (std::set<std::string>{"in", "in.enc", "out"}));
}

const std::string in_changed = "无法读取输入文件: in: changed while it was read\n";
const std::string standard_input_changed =
    "jami: cannot read standard input: changed while it was read\n";

INSTANTIATE_TEST_SUITE_P(
    fault_injection, jami_input_changing,
    ::testing::Values(
        // clang-format off
changing_input{"cut_short_before_the_read", "in:1000", {"encrypt", "in", "out"}, 1, in_changed, false},
changing_input{"grown_before_the_read", "in:100000", {"encrypt", "in", "out"}, 1, in_changed, false},
changing_input{"cut_after_the_size_was_read", "in:1000:1", {"encrypt", "in", "out"}, 1, in_changed, false},
changing_input{"grown_after_the_size_was_read", "in:100000:1", {"encrypt", "in", "out"}, 1, in_changed, false},
changing_input{"emptied_after_the_size_was_read", "in:0:1", {"encrypt", "in", "out"}, 1, in_changed, false},
changing_input{"standard_input_cut_short", "in:1000", {"encrypt", "-", "out"}, 1, "无法读取输入文件: /dev/stdin: changed while it was read\n", false},
changing_input{"decrypt_input_grown", "in.enc:100000:1", {"decrypt", "in.enc", "out"}, 1, "无法读取输入文件: in.enc: changed while it was read\n", false},
changing_input{"encode_input_cut_short", "in:1000", {"encode"}, 1, standard_input_changed, false},
changing_input{"encode_input_grown", "in:100000:1", {"encode"}, 1, standard_input_changed, false},
changing_input{"decode_input_cut_short", "in:1000", {"decode"}, 1, standard_input_changed, true},
changing_input{"decode_input_grown", "in:200000:1", {"decode"}, 1, standard_input_changed, true},
changing_input{"verify_input_cut_short", "in.enc:1000", {"verify", "in.enc"}, 2, "jami: cannot read in.enc: changed while it was read\n", false}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

// A file that another process cuts short or grows while the check reads it: neither the size
// nor the bytes read are the file's, and the check says so rather than name a size it never had
// or find it exact. t/w1/f1 has 200,000 bytes, read in four chunks, the last asked one byte more.
struct changing_file {
  const char* name;
  const char* resize;  // GONGJV_RESIZE_AT_READ
};
void PrintTo(const changing_file& c, std::ostream* out) {
  *out << c.name;
}

class file_changing_under_the_check : public programs_in_a_folder,
                                      public ::testing::WithParamInterface<changing_file> {};

TEST_P(file_changing_under_the_check, is_named_as_changed_while_it_was_read) {
  const std::vector<std::string> tree = {"--files", "1", "--size", "200000", "1", "1", "t/"};
  ASSERT_EQ(run(wenjian_program, tree).status, 0);
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), tree.begin(), tree.end());
  ::setenv("GONGJV_RESIZE_AT_READ", GetParam().resize, 1);
  // Preloaded, failing no call.
  const auto run = this->run(wenjian_program, check, "openat:EIO:0:0");
  ::unsetenv("GONGJV_RESIZE_AT_READ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.standard_output.substr(0, run.standard_output.find("checked")),
            "1 entry that could not be read:\n  t/w1/f1: changed while it was read\n");
  EXPECT_EQ(run.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(fault_injection, file_changing_under_the_check,
                         ::testing::Values(
                             // clang-format off
changing_file{"emptied_before_the_first_read", "f1:0:0"},
changing_file{"cut_short_before_the_second_read", "f1:1000:1"},
changing_file{"grown_before_the_first_read", "f1:300000:0"},
changing_file{"grown_before_the_last_read", "f1:300000:3"}
                             // clang-format on
                             ),
                         [](const auto& info) { return std::string(info.param.name); });

struct wenjian_fault {
  const char* name;
  const char* faults;
  const char* answers;  // layers, folders in each, location
  const char* reason;   // in the message, beside the folder that could not be made
  const char* folder;
};
void PrintTo(const wenjian_fault& c, std::ostream* out) {
  *out << c.name;
}

class wenjian_under_faults : public programs_in_a_folder,
                             public ::testing::WithParamInterface<wenjian_fault> {};

TEST_P(wenjian_under_faults, report_the_folder_not_made_and_fail) {
  const wenjian_fault& c = GetParam();
  auto run = this->run(wenjian_program, {}, c.faults, c.answers);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.standard_output.ends_with("生成失败")) << run.standard_output;
  EXPECT_NE(run.standard_error.find(c.folder), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find(c.reason), std::string::npos) << run.standard_error;
}

INSTANTIATE_TEST_SUITE_P(fault_injection, wenjian_under_faults,
                         ::testing::Values(
                             // clang-format off
wenjian_fault{"disk_full_at_once", "mkdir:ENOSPC", "1\n2\ntree/\n", "No space left on device", "tree/"},
wenjian_fault{"refused_at_the_third", "mkdir:EACCES:1,mkdirat:EACCES:1", "1\n2\ntree/\n", "Permission denied", "tree/w2/"}  // clang-format on
                             ),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of the tree that becomes a link to another folder, or a file, between the look that
// showed it and its opening: the walk does not go through it, and names what it found, whether
// the walk opens it from the listing (-j 1) or a thread opens it by name on its way down to its
// share (-j 16).
struct swapped_in {
  const char* name;
  std::vector<std::string> arguments;
  const char* folder;  // in t/, exchanged with what stands at FOLDER.swap
  bool link;           // a link to outside/, else a file
  std::string message;
};
void PrintTo(const swapped_in& c, std::ostream* out) {
  *out << c.name;
}

class folder_swapped_in_the_walk : public programs_in_a_folder,
                                   public ::testing::WithParamInterface<swapped_in> {};

TEST_P(folder_swapped_in_the_walk, is_not_entered_and_is_named_as_what_it_is) {
  const swapped_in& c = GetParam();
  const std::string folder = std::string("t/") + c.folder, swap = folder + ".swap";
  std::filesystem::create_directories(path(folder));
  std::filesystem::create_directory(path("outside"));
  if (c.link) {
    std::filesystem::create_directory_symlink("../outside", path(swap));
  } else {
    write(swap, "a file");
  }
  ::setenv("GONGJV_SWAP_AT_OPEN", c.folder, 1);
  // Preloaded, failing no call.
  auto run = this->run(wenjian_program, c.arguments, "openat:EIO:0:0");
  ::unsetenv("GONGJV_SWAP_AT_OPEN");
  EXPECT_EQ(run.standard_error, c.message);
  EXPECT_EQ(run.status, 1);
  if (c.link) {
    EXPECT_TRUE(std::filesystem::is_symlink(path(folder)));
  } else {
    EXPECT_EQ(read(folder), "a file");
  }
  EXPECT_TRUE(std::filesystem::is_empty(path("outside")));
}

INSTANTIATE_TEST_SUITE_P(fault_injection, folder_swapped_in_the_walk,
                         ::testing::Values(
                             // clang-format off
swapped_in{"link_opened_from_the_listing", {"2", "2", "t/"}, "w1", true, "wenjian: t/w1/ is a symbolic link, not a folder\n"},
swapped_in{"link_opened_by_name_by_a_thread", {"-j", "16", "3", "10", "t/"}, "w2", true, "wenjian: t/w2/ is a symbolic link, not a folder\n"},
swapped_in{"file_opened_from_the_listing", {"2", "2", "t/"}, "w1", false, "wenjian: cannot make t/w1: Not a directory\n"},
swapped_in{"file_opened_by_name_by_a_thread", {"-j", "16", "3", "10", "t/"}, "w2", false, "wenjian: cannot make t/w2: Not a directory\n"}
                             // clang-format on
                             ),
                         [](const auto& info) { return std::string(info.param.name); });

// The same swaps under the check, which names what it finds there instead of the folder it saw.
struct swapped_under_check {
  const char* name;
  bool link;  // a link to outside/, else a file
  std::string report;
};
void PrintTo(const swapped_under_check& c, std::ostream* out) {
  *out << c.name;
}

class folder_swapped_under_the_check : public programs_in_a_folder,
                                       public ::testing::WithParamInterface<swapped_under_check> {};

TEST_P(folder_swapped_under_the_check, is_named_as_what_it_is) {
  const swapped_under_check& c = GetParam();
  ASSERT_EQ(run(wenjian_program, {"2", "2", "t/"}).status, 0);
  std::filesystem::create_directory(path("outside"));
  if (c.link) {
    std::filesystem::create_directory_symlink("../outside", path("t/w1.swap"));
  } else {
    write("t/w1.swap", "a file");
  }
  ::setenv("GONGJV_SWAP_AT_OPEN", "w1", 1);
  // Preloaded, failing no call.
  const auto run = this->run(wenjian_program, {"--check", "2", "2", "t/"}, "openat:EIO:0:0");
  ::unsetenv("GONGJV_SWAP_AT_OPEN");
  EXPECT_EQ(run.standard_output, "1 entry that is no part of the tree:\n  t/w1.swap\n" + c.report +
                                     "checked 3 folders, 0 files, 0 bytes: 2 differences\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::filesystem::is_empty(path("outside")));
}

INSTANTIATE_TEST_SUITE_P(
    fault_injection, folder_swapped_under_the_check,
    ::testing::Values(
        swapped_under_check{"a_link", true,
                            "1 entry of the wrong kind:\n  t/w1/: a symbolic link, not a folder\n"},
        swapped_under_check{"a_file", false,
                            "1 entry of the wrong kind:\n  t/w1/: a file, not a folder\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process (another part of the same tree) makes one of the location's missing folders
// between this run's look at it and its mkdir: the run counts only the folders it made.
struct made_meanwhile {
  const char* name;
  std::string location, made_by_another, stats;
};
void PrintTo(const made_meanwhile& c, std::ostream* out) {
  *out << c.name;
}

class location_made_meanwhile : public programs_in_a_folder,
                                public ::testing::WithParamInterface<made_meanwhile> {};

TEST_P(location_made_meanwhile, is_not_counted_as_made_by_this_run) {
  const made_meanwhile& c = GetParam();
  ::setenv("GONGJV_MAKE_AT_MKDIR", c.made_by_another.c_str(), 1);
  // Preloaded, failing no call.
  const auto run = this->run(wenjian_program, {"--stats", "2", "3", c.location}, "mkdir:EIO:0:0");
  ::unsetenv("GONGJV_MAKE_AT_MKDIR");
  EXPECT_EQ(run.status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_output.substr(0, c.stats.size()), c.stats) << run.standard_output;
  EXPECT_TRUE(std::filesystem::is_directory(path(c.location + "w3/w3")));
}

INSTANTIATE_TEST_SUITE_P(fault_injection, location_made_meanwhile,
                         ::testing::Values(made_meanwhile{"the_location", "t/", "t/",
                                                          "made 12 folders, 0 already there"},
                                           made_meanwhile{"a_folder_above_it", "a/t/", "a/",
                                                          "made 13 folders, 0 already there"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every allocation of a run made to fail in turn, the first, then the second, and so on, until
// the run has all it asks for: an exception thrown anywhere in it, in a walk's thread too, ends
// the program with one line and status 1, never std::terminate and its status 134.
struct running_out {
  const char* name;
  const std::string& program;
  std::vector<std::string> arguments;
  std::string input;
  int status;           // when no allocation fails
  const char* message;  // all of standard error then, as a regular expression
};
void PrintTo(const running_out& c, std::ostream* out) {
  *out << c.name;
}

class programs_running_out_of_memory : public programs_in_a_folder,
                                       public ::testing::WithParamInterface<running_out> {};

TEST_P(programs_running_out_of_memory, end_with_one_line_wherever_an_allocation_fails) {
  const running_out& c = GetParam();
  const std::string program_name = std::filesystem::path(c.program).filename();
  const std::string out_of_memory = program_name + ": out of memory\n";
  write("in", plain);
  for (int allowed = 0; allowed < 2000; ++allowed) {
    auto run = this->run(c.program, c.arguments, "new:ENOMEM:" + std::to_string(allowed), c.input);
    if (run.status == 1 && run.standard_error == out_of_memory) continue;
    EXPECT_GT(allowed, 0) << "the first allocation failing went unnoticed";
    EXPECT_EQ(run.status, c.status) << "with " << allowed << " allocations";
    EXPECT_TRUE(std::regex_match(run.standard_error, std::regex(c.message)))
        << "with " << allowed << " allocations: " << run.standard_error;
    return;
  }
  ADD_FAILURE() << "still out of memory after 2000 allocations";
}

const char* const fewer_threads =
    "(wenjian: [0-9]+ of 16 threads ran: a thread could not be started: Cannot allocate "
    "memory\n)?";

INSTANTIATE_TEST_SUITE_P(
    fault_injection, programs_running_out_of_memory,
    ::testing::Values(
        // clang-format off
running_out{"wenjian_asking", wenjian_program, {}, "2\n3\nt/\n", 0, ""},
running_out{"wenjian_from_its_arguments", wenjian_program, {"2", "3", "t/"}, "", 0, ""},
running_out{"wenjian_with_16_threads", wenjian_program, {"-j", "16", "3", "4", "t/"}, "", 0, fewer_threads},
running_out{"wenjian_dry_run", wenjian_program, {"--dry-run", "2", "3", "t/"}, "", 0, ""},
running_out{"jami_encrypt", jami_program, {"encrypt", "in", "out"}, "", 0, ""},
running_out{"menu_off_a_terminal", menu_program, {}, "", 1, "menu: needs a terminal that can place the cursor\n"}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing
