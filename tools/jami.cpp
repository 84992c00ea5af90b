// jami: the command-line front end of the jami cipher. Files are encrypted raw; standard input
// and output carry the hex form. Exit status 0 on success, 1 on failure, 2 on wrong usage.
#include <cstdio>
#include <cstring>
#include <gongjv>
#include <string>
#include <string_view>

#include "file_verification.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int success = 0;
constexpr int failure = 1;
constexpr int wrong_usage = 2;

constexpr std::string_view usage =
    "usage: jami encrypt INPUT OUTPUT   write the encrypted form of file INPUT to OUTPUT\n"
    "       jami decrypt INPUT OUTPUT   write the plain content of encrypted file INPUT to OUTPUT\n"
    "       jami verify FILE            exit 0 when FILE is an intact encrypted file, 1 when not,\n"
    "                                   2 when it cannot be read\n"
    "       jami encode                 standard input to its hex form and a newline\n"
    "       jami decode                 a hex form (one line end allowed after it) to its bytes\n"
    "       jami selftest               run the cipher's self-test\n"
    "       jami --help | --version\n"
    "\n"
    "jami has no key: anyone with it can decrypt. It detects damage and hides text from a\n"
    "casual look; it is no protection against an attacker.\n";

void say(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int fail(std::string_view message) {
  say(stderr, std::string("jami: ").append(message).append("\n"));
  return failure;
}

int usage_error(std::string_view message) {
  say(stderr, std::string("jami: ").append(message).append("\n").append(usage));
  return wrong_usage;
}

// The hex form and the plain bytes pass through unchanged: no line-end translation on Windows.
void use_binary_standard_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool read_standard_input(std::string& all) {
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) all.append(chunk, got);
  return !std::ferror(stdin);
}

int write_standard_output(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    return fail("cannot write standard output");
  }
  return success;
}

// Answers as cmp does, so that `verify || rm` never removes a file that could not be read.
int verify(const std::string& path) {
  constexpr int unreadable = 2;
  auto verification = gongjv::detail::verify_encrypted_file(path);
  switch (verification.verdict) {
    case gongjv::detail::file_verdict::intact:
      return success;
    case gongjv::detail::file_verdict::not_intact:
      return fail("not an intact encrypted file: " + path);
    case gongjv::detail::file_verdict::unreadable:
      fail("cannot read " + path + ": " + verification.reason);
      return unreadable;
  }
  return unreadable;
}

int encode() {
  std::string plain;
  if (!read_standard_input(plain)) return fail("cannot read standard input");
  // The hex form of the empty text is 05, which no decoder turns back into anything.
  if (plain.empty()) return fail("standard input is empty; there is nothing to encode");
  return write_standard_output(gongjv::jami::encryptToHex(plain) + "\n");
}

int decode() {
  std::string hex;
  if (!read_standard_input(hex)) return fail("cannot read standard input");
  if (hex.ends_with("\r\n")) {
    hex.resize(hex.size() - 2);
  } else if (hex.ends_with('\n')) {
    hex.pop_back();
  }
  std::string plain = gongjv::jami::decryptFromHex(hex);
  if (plain.empty()) return fail("standard input is not the hex form of an encrypted text");
  return write_standard_output(plain);
}

int run(int count, char** arguments) {
  if (count < 2) return usage_error("no command given");
  std::string_view command = arguments[1];
  auto takes = [&](int operands) { return count - 2 == operands; };

  if (command == "--help" || command == "-h") {
    say(stdout, usage);
    return success;
  }
  if (command == "--version") {
    say(stdout, "jami " JAMI_VERSION "\n");
    return success;
  }
  if (command == "encrypt" && takes(2))
    return gongjv::jami::encryptFile(arguments[2], arguments[3]) ? success : failure;
  if (command == "decrypt" && takes(2))
    return gongjv::jami::decryptFile(arguments[2], arguments[3]) ? success : failure;
  if (command == "verify" && takes(1)) return verify(arguments[2]);
  if (command == "encode" && takes(0)) return encode();
  if (command == "decode" && takes(0)) return decode();
  if (command == "selftest" && takes(0)) return gongjv::jami::test() ? success : failure;

  for (std::string_view known : {"encrypt", "decrypt", "verify", "encode", "decode", "selftest"}) {
    if (command == known) return usage_error("wrong number of arguments for " + std::string(known));
  }
  return usage_error("unknown command: " + std::string(command));
}

}  // namespace

int main(int count, char** arguments) {
  gongjv::secure_standard_streams();
  use_binary_standard_streams();
  return run(count, arguments);
}
