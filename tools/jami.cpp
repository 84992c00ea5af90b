// jami: the command-line front end of the jami cipher. Files are encrypted raw; standard input
// and output carry the hex form. Exit status 0 on success, 1 on failure, 2 on wrong usage.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gongjv>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "jami/command_files.h"
#include "jami/command_streams.h"
#include "jami/file_verification.h"
#include "last_resort.h"
#include "translation.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using gongjv::detail::fill;
using gongjv::detail::stream_outcome;
using gongjv::detail::tr;

constexpr int success = 0;
constexpr int failure = 1;
constexpr int wrong_usage = 2;

// The whole help, in the reader's language, as it is after a wrong usage too. The commands and
// options are words to type, the same in every language.
std::string_view usage() {
  return tr(
      // TRANSLATORS: the words to type (jami, encrypt, --force, ...) stay as they are. The
      // manual pages are made from this text by help2man, which takes the lines that begin
      // "用法:" and "或者:" (so written, with an ASCII colon) for the synopsis.
      "Usage: jami encrypt [--force] INPUT OUTPUT\n"
      "  or:  jami decrypt [--force] INPUT OUTPUT\n"
      "  or:  jami verify FILE\n"
      "  or:  jami encode\n"
      "  or:  jami decode [--force]\n"
      "  or:  jami selftest\n"
      "  or:  jami --help | --version\n"
      "\n"
      "  encrypt   write the encrypted form of file INPUT to OUTPUT\n"
      "  decrypt   write the plain content of encrypted file INPUT to OUTPUT\n"
      "  verify    exit 0 when FILE is an intact encrypted file, 1 when it is not,\n"
      "            2 when it cannot be read\n"
      "  encode    standard input to its hex form and a newline\n"
      "  decode    a hex form (one line end allowed after it) to its bytes\n"
      "  selftest  run the cipher's self-test\n"
      "\n"
      "- as INPUT or FILE is standard input, as OUTPUT standard output.\n"
      "An OUTPUT that is a terminal takes no encrypted bytes, nor plain content (of\n"
      "decrypt or decode) that holds control characters (any below space but tab,\n"
      "line feed and carriage return; delete; U+0080 to U+009F): redirect it or name\n"
      "a file, or give --force to write them anyway.\n"
      "jami has no key: anyone with it can decrypt. It detects damage and hides text\n"
      "from a casual look; it is no protection against an attacker.\n");
}

// Writes the pieces to standard error: nothing is allocated, so that even running out of memory
// can be told. Through std::cerr, so that a Windows console shows the text as UTF-8.
void say_on_standard_error(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    std::cerr.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  std::cerr.flush();
}

int fail(std::string_view message) {
  say_on_standard_error({"jami: ", message, "\n"});
  return failure;
}

int usage_error(std::string_view message) {
  say_on_standard_error({"jami: ", message, "\n", usage()});
  return wrong_usage;
}

int cannot_write_standard_output(std::string_view reason) {
  return fail(fill(tr("cannot write standard output: %s"), {reason}));
}

// After std::cout failed: the reason the failed write left.
int cannot_write_standard_output() {
  return cannot_write_standard_output(errno ? gongjv::detail::tr_reason(std::strerror(errno))
                                            : tr("the stream failed"));
}

// What the user asked to see; when it cannot be written, the command has failed.
int print(std::string_view text) {
  errno = 0;
  if (!std::cout.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
    return cannot_write_standard_output();
  }
  return success;
}

// The hex form and the plain bytes pass through unchanged: no line-end translation on Windows.
void use_binary_standard_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// "-" names standard input where a file is read and standard output where one is written, as
// in most commands that take file names. The library reads and writes those two through the
// descriptors the process holds.
void name_standard_streams(std::string_view command, std::vector<std::string>& arguments) {
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    if (arguments[i] != "-") continue;
    const bool written = (command == "encrypt" || command == "decrypt") && i == 3;
    arguments[i] = written ? "/dev/stdout" : "/dev/stdin";
  }
}

// encrypt or decrypt, and the refusal of a terminal in the command's words.
int run_file_command(std::string_view command, const std::string& input, const std::string& output,
                     bool force) {
  const bool encrypting = command == "encrypt";
  const auto outcome = encrypting ? gongjv::detail::encrypt_file_for_command(input, output, force)
                                  : gongjv::detail::decrypt_file_for_command(input, output, force);
  switch (outcome) {
    case gongjv::detail::file_command_outcome::done:
      return success;
    case gongjv::detail::file_command_outcome::failed:
      return failure;
    case gongjv::detail::file_command_outcome::kept_off_terminal:
      break;
  }
  if (output == "/dev/stdout") {
    return fail(encrypting ? tr("standard output is a terminal, and encrypted bytes are not text: "
                                "redirect it or name a file (--force writes them anyway)")
                           : tr("standard output is a terminal, and the content holds control "
                                "characters: redirect it or name a file (--force writes it "
                                "anyway)"));
  }
  return fail(fill(encrypting ? tr("%s is a terminal, and encrypted bytes are not text: redirect "
                                   "it or name a file (--force writes them anyway)")
                              : tr("%s is a terminal, and the content holds control characters: "
                                   "redirect it or name a file (--force writes it anyway)"),
                   {output}));
}

// Answers as cmp does, so that `verify || rm` never removes a file that could not be read.
int verify(const std::string& path) {
  constexpr int unreadable = 2;
  auto verification = gongjv::detail::verify_encrypted_file(path);
  switch (verification.verdict) {
    case gongjv::detail::file_verdict::intact:
      return success;
    case gongjv::detail::file_verdict::not_intact:
      return fail(fill(tr("not an intact encrypted file: %s"), {path}));
    case gongjv::detail::file_verdict::unreadable:
      fail(fill(tr("cannot read %s: %s"), {path, verification.reason}));
      return unreadable;
  }
  return unreadable;
}

// Says how encode or decode went.
int report(stream_outcome outcome, const std::string& detail) {
  switch (outcome) {
    case stream_outcome::done:
      return success;
    case stream_outcome::empty_input:
      return fail(tr("standard input is empty; there is nothing to encode"));
    case stream_outcome::not_hex_form:
      return fail(tr("standard input is not the hex form of an encrypted text"));
    case stream_outcome::cannot_read:
      return fail(fill(tr("cannot read standard input: %s"), {detail}));
    case stream_outcome::cannot_write:
      return cannot_write_standard_output(detail);
    case stream_outcome::out_of_memory:
      if (detail.empty()) return fail(tr("out of memory"));
      return fail(
          fill(tr("standard input does not fit in the memory this process may use, %s"), {detail}));
    case stream_outcome::kept_off_terminal:
      return fail(
          tr("standard output is a terminal, and the text holds control characters: "
             "redirect it (--force writes it anyway)"));
  }
  return failure;
}

int self_test() {
  errno = 0;
  const bool passed = gongjv::jami::test();
  // The report went out through std::cout, which keeps the first failure to write.
  if (!std::cout.flush()) return cannot_write_standard_output();
  return passed ? success : failure;
}

int run_command(std::vector<std::string> arguments) {
  if (arguments.size() < 2) return usage_error(tr("no command given"));
  const std::string command = arguments[1];
  const bool writes_a_file = command == "encrypt" || command == "decrypt";
  // Anywhere after the command, as most commands take their options: `jami encrypt in - --force`
  // makes no file named --force.
  bool force = false;
  if (writes_a_file || command == "decode") {
    const auto forced = std::remove(arguments.begin() + 2, arguments.end(), "--force");
    force = forced != arguments.end();
    arguments.erase(forced, arguments.end());
  }
  auto takes = [&](std::size_t operands) { return arguments.size() - 2 == operands; };
  name_standard_streams(command, arguments);

  for (std::size_t i = 2; i < arguments.size(); ++i) {
    if (arguments[i].empty()) return usage_error(tr("a file name is empty"));
  }
  if ((command == "--help" || command == "-h") && takes(0)) return print(usage());
  if (command == "--version" && takes(0)) return print("jami " JAMI_VERSION "\n");
  if (writes_a_file && takes(2))
    return run_file_command(command, arguments[2], arguments[3], force);
  if (command == "verify" && takes(1)) return verify(arguments[2]);
  std::string detail;
  if (command == "encode" && takes(0)) {
    return report(gongjv::detail::encode_standard_input(detail), detail);
  }
  if (command == "decode" && takes(0)) {
    return report(gongjv::detail::decode_standard_input(detail, force), detail);
  }
  if (command == "selftest" && takes(0)) return self_test();

  for (std::string_view known : {"encrypt", "decrypt", "verify", "encode", "decode", "selftest",
                                 "--help", "-h", "--version"}) {
    if (command == known) return usage_error(fill(tr("wrong number of arguments for %s"), {known}));
  }
  return usage_error(fill(tr("unknown command: %s"), {command}));
}

}  // namespace

int main(int count, char** arguments) {
  return gongjv::programs::run_to_the_end("jami", [&] {
    gongjv::secure_standard_streams();
    use_binary_standard_streams();
    // Names in UTF-8, as the library's texts: on Windows from the wide command line.
    return run_command(gongjv::command_line_arguments(count, arguments));
  });
}
