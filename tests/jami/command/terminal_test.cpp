// What jami writes to a terminal: no encrypted bytes and no plain content (decrypt, decode)
// holding controls the terminal would act on, unless forced; the command run on a pseudo-terminal,
// as typed at one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <gongjv>
#include <ostream>
#include <string>
#include <vector>

#include "jami/command_files.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

constexpr char jami_program[] = GONGJV_BINARY_DIR "/tools/jami";

// What the terminal shows of bytes written to it: its line discipline puts CR before LF.
std::string as_shown(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

const std::string text = "line one\r\nline two\twith 中文\n";
const std::string controlled = "title \x1b]0;owned\x07 and a cleared screen \x1b[2J\n";
const std::string refused_envelope =
    " is a terminal, and encrypted bytes are not text: redirect it or name a file (--force "
    "writes them anyway)\n";
const std::string refused_content =
    " is a terminal, and the content holds control characters: redirect it or name a file "
    "(--force writes it anyway)\n";

struct terminal_case {
  const char* name;
  std::vector<std::string> arguments;  // in a folder holding text, and text and controlled
                                       // encrypted (.enc) and in hex form (.hex)
  const char* input;                   // standard input from this file, else the terminal
  int status;
  std::string shown;  // on the terminal
  std::string standard_error;
};
void PrintTo(const terminal_case& c, std::ostream* out) {
  *out << c.name;
}

class jami_on_a_terminal : public ::testing::TestWithParam<terminal_case> {
 protected:
  void SetUp() override {
    temp_folder::write_file(folder.at("text"), text);
    temp_folder::write_file(folder.at("text.enc"), jami::encryptFiveTimes(text));
    temp_folder::write_file(folder.at("controlled.enc"), jami::encryptFiveTimes(controlled));
    temp_folder::write_file(folder.at("text.hex"), jami::encryptToHex(text) + "\n");
    temp_folder::write_file(folder.at("controlled.hex"), jami::encryptToHex(controlled) + "\n");
  }
  temp_folder folder;
};

TEST_P(jami_on_a_terminal, writes_only_what_a_terminal_shows_unless_forced) {
  const terminal_case& c = GetParam();
  const std::string errors = folder.at("errors"), where = folder.at();
  pty_child child(24, 80, [&](child_link& link) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDERR_FILENO);
    if (::chdir(where.c_str()) != 0) return;
    std::vector<char*> words{const_cast<char*>("jami")};
    for (const auto& argument : c.arguments) words.push_back(const_cast<char*>(argument.c_str()));
    words.push_back(nullptr);
    link.ready();  // through the terminal on standard input, which the input may then replace
    if (c.input) ::dup2(::open(c.input, O_RDONLY), STDIN_FILENO);
    ::execv(jami_program, words.data());
  });
  child.wait_ready();
  // Nothing is typed: a refusal comes before any input is read.
  EXPECT_EQ(child.wait_exit(), c.status);
  EXPECT_EQ(child.terminal_output(), c.shown);
  EXPECT_EQ(temp_folder::read_file(errors), c.standard_error);
}

INSTANTIATE_TEST_SUITE_P(
    cases, jami_on_a_terminal,
    ::testing::Values(
        // clang-format off
terminal_case{"encrypt_to_standard_output", {"encrypt", "text", "-"}, nullptr, 1, "", "jami: standard output" + refused_envelope},
terminal_case{"encrypt_to_standard_output_by_its_name", {"encrypt", "text", "/dev/stdout"}, nullptr, 1, "", "jami: standard output" + refused_envelope},
terminal_case{"encrypt_to_the_terminal_by_its_name", {"encrypt", "text", "/dev/tty"}, nullptr, 1, "", "jami: /dev/tty" + refused_envelope},
terminal_case{"encrypt_typed_input_to_the_terminal", {"encrypt", "-", "-"}, nullptr, 1, "", "jami: standard output" + refused_envelope},
terminal_case{"encrypt_forced", {"encrypt", "--force", "text", "-"}, nullptr, 0, as_shown(jami::encryptFiveTimes(text)), ""},
terminal_case{"decrypt_text", {"decrypt", "text.enc", "-"}, nullptr, 0, as_shown(text), ""},
terminal_case{"decrypt_controls", {"decrypt", "controlled.enc", "-"}, nullptr, 1, "", "jami: standard output" + refused_content},
terminal_case{"decrypt_controls_to_the_terminal_by_its_name", {"decrypt", "controlled.enc", "/dev/tty"}, nullptr, 1, "", "jami: /dev/tty" + refused_content},
terminal_case{"decrypt_controls_forced", {"decrypt", "--force", "controlled.enc", "-"}, nullptr, 0, as_shown(controlled), ""},
terminal_case{"forced_after_the_operands", {"decrypt", "controlled.enc", "-", "--force"}, nullptr, 0, as_shown(controlled), ""},
terminal_case{"decode_text", {"decode"}, "text.hex", 0, as_shown(text), ""},
terminal_case{"decode_controls", {"decode"}, "controlled.hex", 1, "", "jami: standard output is a terminal, and the text holds control characters: redirect it (--force writes it anyway)\n"},
terminal_case{"decode_controls_forced", {"decode", "--force"}, "controlled.hex", 0, as_shown(controlled), ""}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

// Which bytes count as controls: what a terminal acts on; tab, the line ends and every
// printable character of UTF-8 are shown.
struct bytes_case {
  const char* name;
  std::string bytes;
  bool controls;
};
void PrintTo(const bytes_case& c, std::ostream* out) {
  *out << c.name;
}

class terminal_controls : public ::testing::TestWithParam<bytes_case> {};

TEST_P(terminal_controls, are_found_wherever_they_stand) {
  const bytes_case& c = GetParam();
  EXPECT_EQ(detail::holds_terminal_controls(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                            c.bytes.size()),
            c.controls);
}

INSTANTIATE_TEST_SUITE_P(
    cases, terminal_controls,
    ::testing::Values(
        // clang-format off
bytes_case{"nothing", "", false},
bytes_case{"text_with_tabs_and_line_ends", "a\tb\r\nc\n", false},
bytes_case{"utf8_from_u_a0_up", "\xC2\xA0 \xC3\xA9 中文 \xF0\x9F\x98\x80 \xE4\xB8\x80", false},
bytes_case{"latin1_bytes", "caf\xE9 \xA0", false},
bytes_case{"escape", "a\x1b" "c", true},
bytes_case{"nul", std::string("a\0b", 3), true},
bytes_case{"bell", "\x07", true},
bytes_case{"backspace", "ab\x08", true},
bytes_case{"the_last_c0_control", "\x1f", true},
bytes_case{"delete", "a\x7f", true},
bytes_case{"c1_csi_in_utf8", "a\xC2\x9B" "2J", true},
bytes_case{"first_c1_in_utf8", "\xC2\x80", true},
bytes_case{"c2_at_the_end", "a\xC2", false}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing
