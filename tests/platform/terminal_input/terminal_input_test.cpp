// The terminal input decoder from the bytes a terminal sends: keys, mouse reports, sequences
// split across reads, and noise.
#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gongjv::platform::terminal {
namespace {

// The values are those of Windows virtual-key codes. Letters and digits have no constant here,
// since their code is the ASCII character itself, capital for letters: hence 'Q' and '7' in the
// tables below.
constexpr int vk_lbutton = 0x01, vk_rbutton = 0x02, vk_mbutton = 0x04, vk_back = 0x08,
              vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11, vk_escape = 0x1B,
              vk_space = 0x20, vk_end = 0x23, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26,
              vk_right = 0x27, vk_down = 0x28;

// What the decoder answers after some reads.
struct decoded_state {
  std::optional<std::pair<int, int>> mouse;  // (row, column) of the last report
  std::set<int> down;                        // every key the first query finds down
  std::set<int> held;                        // every key a second query still finds down
  bool operator==(const decoded_state&) const = default;
};

// Asking is not neutral: take uses up a press. A first sweep therefore finds everything pressed
// since the last one, and a second sweep finds only the buttons that are still held.
std::set<int> take_every_key(input_decoder& decoder) {
  std::set<int> down;
  for (int key = 0; key < 256; ++key) {
    if (decoder.take(key)) down.insert(key);
  }
  return down;
}

// All reads go into one decoder before anything is asked, so a key or click that came and went in
// an early read must still be remembered when the sweeps begin.
decoded_state decode(const std::vector<std::string>& reads) {
  input_decoder decoder;
  for (const std::string& read : reads) decoder.feed(read);
  decoded_state state;
  cell position;
  if (decoder.mouse(position)) state.mouse = {position.row, position.column};
  state.down = take_every_key(decoder);
  state.held = take_every_key(decoder);
  return state;
}

// Builds an SGR mouse report. The column comes before the row on the wire, the reverse of the
// parameters: report(left, 5, 10) gives ESC [ < 0 ; 10 ; 5 M. A final M is a press or a movement,
// a final m a release.
std::string report(int code, int row, int column, char kind = 'M') {
  return "\x1b[<" + std::to_string(code) + ';' + std::to_string(column) + ';' +
         std::to_string(row) + kind;
}
// 32 marks movement and is added to the button: drag is 32 + 0, the left button held, and motion
// is 32 + 3, where 3 stands for no button.
constexpr int left = 0, middle = 1, right = 2, drag = 32, motion = 35, wheel_up = 64;

struct decoding {
  const char* name;
  std::vector<std::string> reads;  // fed one after another
  decoded_state expected;
  // googletest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const decoding& c, std::ostream* out) { *out << c.name; }
};

class input_decoder_reads : public ::testing::TestWithParam<decoding> {};

TEST_P(input_decoder_reads, as_the_table_says) {
  // The parts are compared one by one, so a failure tells which of the three went wrong.
  const decoded_state got = decode(GetParam().reads);
  EXPECT_EQ(got.mouse, GetParam().expected.mouse);
  EXPECT_EQ(got.down, GetParam().expected.down);
  EXPECT_EQ(got.held, GetParam().expected.held);
}

const auto case_name = [](const auto& info) { return std::string(info.param.name); };

// The held set is empty throughout, as a terminal sends no key releases and a typed key is
// answered once. Shift is inferred from a capital, and Control from a control byte: 0x01 is
// Control with A. In arrow_with_control the modifier 5 is read over and only the arrow counts. The
// last sequence of other_sequences_are_no_key is an older mouse report, whose three bytes after
// ESC [ M must be swallowed too, or its blank would press vk_space.
INSTANTIATE_TEST_SUITE_P(
    keys, input_decoder_reads,
    ::testing::Values(
        decoding{"letter", {"q"}, {{}, {'Q'}, {}}},
        decoding{"capital", {"Q"}, {{}, {'Q', vk_shift}, {}}},
        decoding{"digit_and_space", {"7 "}, {{}, {'7', vk_space}, {}}},
        decoding{"enter_tab_backspace", {"\r\n\t\x7f\b"}, {{}, {vk_return, vk_tab, vk_back}, {}}},
        decoding{"control_letters", {"\x01\x1a"}, {{}, {vk_control, 'A', 'Z'}, {}}},
        decoding{
            "arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {{}, {vk_up, vk_down, vk_right, vk_left}, {}}},
        decoding{"application_arrows", {"\x1bOA\x1bOD"}, {{}, {vk_up, vk_left}, {}}},
        decoding{"home_and_end", {"\x1b[H\x1b[F\x1bOH"}, {{}, {vk_home, vk_end}, {}}},
        decoding{"arrow_with_control", {"\x1b[1;5C"}, {{}, {vk_right}, {}}},
        decoding{"other_sequences_are_no_key", {"\x1b[2~\x1b[15~\x1bOP\x1b[M !!"}, {}},
        decoding{"escape_alone", {"\x1b"}, {{}, {vk_escape}, {}}},
        decoding{"escape_then_letter", {"\x1bx"}, {{}, {vk_escape, 'X'}, {}}},
        decoding{"text_beyond_ascii_is_no_key", {"\xe4\xb8\xad,.;"}, {}}),
    case_name);

// The inner pair is row, then column. A press without a release stays down in both sweeps; with a
// release it is found by the first sweep only. In reports_in_separate_reads the release at 2, 2
// moves the position, yet the press made at 1, 1 is still answered. The wheel report updates the
// position like any other, and column 300 shows that coordinates may exceed a byte.
INSTANTIATE_TEST_SUITE_P(
    mouse, input_decoder_reads,
    ::testing::Values(
        decoding{"left_held", {report(left, 5, 10)}, {{{5, 10}}, {vk_lbutton}, {vk_lbutton}}},
        decoding{"middle_held", {report(middle, 5, 10)}, {{{5, 10}}, {vk_mbutton}, {vk_mbutton}}},
        decoding{"right_held", {report(right, 5, 10)}, {{{5, 10}}, {vk_rbutton}, {vk_rbutton}}},
        // A click that ended before the query is down once.
        decoding{"clicked",
                 {report(left, 5, 10) + report(left, 5, 10, 'm')},
                 {{{5, 10}}, {vk_lbutton}, {}}},
        decoding{"dragged", {report(drag, 7, 8)}, {{{7, 8}}, {vk_lbutton}, {vk_lbutton}}},
        // Moving without a button forgets a click not yet asked for.
        decoding{"clicked_then_moved",
                 {report(left, 3, 3) + report(left, 3, 3, 'm') + report(motion, 9, 9)},
                 {{{9, 9}}, {}, {}}},
        decoding{"wheel_moves_no_button", {report(wheel_up, 2, 3)}, {{{2, 3}}, {}, {}}},
        decoding{"the_last_report_counts",
                 {report(motion, 1, 1) + report(motion, 120, 300)},
                 {{{120, 300}}, {}, {}}},
        decoding{"reports_in_separate_reads",
                 {report(left, 1, 1), report(left, 2, 2, 'm')},
                 {{{2, 2}}, {vk_lbutton}, {}}}),
    case_name);

// An unfinished sequence is carried over to the next read: "1" and "2" join to column 12. Until
// its end arrives it gives neither a position nor keys. A lone escape byte at the end of a read is
// the exception: it counts as the Escape key at once, so the "[A" that follows is plain text,
// where the bracket is no key and the A is a capital.
INSTANTIATE_TEST_SUITE_P(
    cut_short, input_decoder_reads,
    ::testing::Values(
        decoding{"report_split_in_a_field",
                 {"\x1b[<0;1", "2;34M"},
                 {{{34, 12}}, {vk_lbutton}, {vk_lbutton}}},
        decoding{"report_split_after_its_introducer", {"\x1b[", "<35;2;3M"}, {{{3, 2}}, {}, {}}},
        decoding{"arrow_split", {"\x1b[1;", "5A"}, {{}, {vk_up}, {}}},
        decoding{"unfinished_report_waits", {"\x1b[<0;5;3"}, {}},
        // The Escape key cannot wait for bytes that may never come.
        decoding{
            "escape_at_the_end_of_a_read", {"\x1b", "[A"}, {{}, {vk_escape, vk_shift, 'A'}, {}}}),
    case_name);

// A broken report is dropped up to where it breaks and what follows is read afresh: after the
// minus sign, "5;3M" is typed as 5, 3 and a capital M. A report with the wrong final byte is
// dropped whole, and so is one of cell 0, as cells count from 1. The length limit includes the
// escape byte: ESC [ with 29 digits and A makes 32 bytes and is an arrow, one more digit makes it
// text, without an Escape key.
INSTANTIATE_TEST_SUITE_P(
    noise, input_decoder_reads,
    ::testing::Values(
        decoding{"broken_report_spares_the_next",
                 {"\x1b[<0;x" + report(left, 2, 3)},
                 {{{2, 3}}, {vk_lbutton}, {vk_lbutton}}},
        decoding{"report_with_the_wrong_end", {"\x1b[<0;5;3X"}, {}},
        decoding{"report_of_cell_zero", {report(left, 0, 0)}, {}},
        decoding{"report_with_a_sign", {"\x1b[<0;-5;3M"}, {{}, {'5', '3', vk_shift, 'M'}, {}}},
        decoding{"field_beyond_an_int", {"\x1b[<0;99999999999;1M"}, {{}, {'1', vk_shift, 'M'}, {}}},
        // A sequence ends within 32 bytes; one that does not is noise, typed as it stands.
        decoding{"sequence_of_32_bytes", {"\x1b[" + std::string(29, '1') + "A"}, {{}, {vk_up}, {}}},
        decoding{"sequence_of_33_bytes",
                 {"\x1b[" + std::string(30, '1') + "A"},
                 {{}, {'1', vk_shift, 'A'}, {}}},
        decoding{"endless_report_then_a_report",
                 {"\x1b[<" + std::string(40, '0'), report(motion, 4, 4)},
                 {{{4, 4}}, {'0'}, {}}}),
    case_name);

// Where one read ends and the next begins changes nothing, except right after an escape byte.
TEST(input_decoder, reads_split_anywhere_give_what_one_read_gives) {
  // Strings together keys, reports, a 32-byte sequence, a 33-byte one and a broken report, so that
  // the splits below fall inside each kind.
  const std::string input = "q" + report(left, 12, 34) + "\x1b[1;5C\x1bOA" +
                            report(motion, 100, 200) + "\x1b[" + std::string(29, '2') + "B\x1b[" +
                            std::string(30, '3') + "C" + "\x1b[<0;x" + report(right, 5, 6, 'm') +
                            "Z";
  const decoded_state whole = decode({input});
  // The last report stands behind all the noise. Without this check, a decoder that lost its way
  // in both decodings alike would still pass the loop.
  ASSERT_EQ(whole.mouse, (std::pair{5, 6}));
  for (std::size_t split = 1; split < input.size(); ++split) {
    // A first read that ends in an escape byte would press Escape, which the unsplit input does
    // not.
    if (input[split - 1] == '\x1b') continue;
    EXPECT_EQ(decode({input.substr(0, split), input.substr(split)}), whole) << "split at " << split;
  }
}

TEST(input_decoder, a_press_is_answered_once_and_a_held_button_until_released) {
  input_decoder decoder;
  decoder.feed("q" + report(left, 1, 1));
  EXPECT_TRUE(decoder.take('Q'));
  EXPECT_FALSE(decoder.take('Q'));
  EXPECT_TRUE(decoder.take(vk_lbutton));
  EXPECT_TRUE(decoder.take(vk_lbutton));
  decoder.feed(report(left, 1, 1, 'm'));
  // Both presses of the button were answered already, so its release leaves nothing to report,
  // unlike a click that ends before the first query.
  EXPECT_FALSE(decoder.take(vk_lbutton));
  decoder.feed("q");
  EXPECT_TRUE(decoder.take('Q'));
}

TEST(input_decoder, no_mouse_before_the_first_report_and_no_key_outside_the_codes) {
  input_decoder decoder;
  decoder.feed("abc\x1b[A");
  // Filled with a value no report gave, to show that mouse leaves its argument alone when it
  // returns false.
  cell position{7, 7};
  EXPECT_FALSE(decoder.mouse(position));
  EXPECT_EQ(position.row, 7);
  // The codes run from 0 to 255; these are the neighbours on either side and one far beyond.
  for (int key : {-1, 256, 1 << 20}) EXPECT_FALSE(decoder.take(key)) << key;
}

// What a line of typed text keeps, fed in the reads given, then ended.
std::string typed(const std::vector<std::string>& reads) {
  // feed holds back bytes that may still turn out to be a reply, and finish gives up whatever is
  // left of them. Without the call to finish, an input ending in "\x1b[?64;" would lose those
  // bytes.
  typed_text text;
  std::string kept;
  for (const std::string& read : reads) kept += text.feed(read);
  return kept + text.finish();
}

struct typing {
  const char* name;
  std::vector<std::string> reads;
  std::string kept;
  friend void PrintTo(const typing& c, std::ostream* out) { *out << c.name; }
};

class typed_text_reads : public ::testing::TestWithParam<typing> {};

TEST_P(typed_text_reads, keep_what_was_typed) {
  EXPECT_EQ(typed(GetParam().reads), GetParam().kept);
}

// A terminal's answer to a request for its primary device attributes, which can arrive in the
// middle of typed text.
const std::string identity = "\x1b[?64;1;2;6;9;15;18;21;22c";

// Covers each way a reply can end: a CSI sequence by its final byte, a string by BEL or by ESC \,
// a keypad key one byte after ESC O. Text around a reply closes up, so "1", identity and "2" give
// "12". In short_sequence the literal is cut after \x1b because a hex escape takes in every hex
// digit that follows, and the 7 is one.
INSTANTIATE_TEST_SUITE_P(
    replies_taken_out, typed_text_reads,
    ::testing::Values(
        typing{"text_alone", {"12 \xe6\x96\x87\xe4\xbb\xb6/\n"}, "12 \xe6\x96\x87\xe4\xbb\xb6/\n"},
        typing{"identity_before_the_answer", {identity + "5\n"}, "5\n"},
        typing{"identity_inside_the_answer", {"1" + identity + "2\n"}, "12\n"},
        typing{"cursor_position_and_status", {"\x1b[12;40R3\x1b[0n\n"}, "3\n"},
        typing{"secondary_identity", {"\x1b[>41;390;0c7\n"}, "7\n"},
        typing{"mode_report_with_an_intermediate", {"\x1b[?1049;2$y8\n"}, "8\n"},
        typing{"colour_ended_by_bel", {"\x1b]11;rgb:ffff/ffff/ffff\a9\n"}, "9\n"},
        typing{"title_ended_by_st", {"\x1b]l\xe6\x96\x87\x1b\\x\n"}, "x\n"},
        typing{"dcs_string", {"\x1bP1$r0m\x1b\\4\n"}, "4\n"},
        typing{"keypad_key", {"\x1bOA6\n"}, "6\n"},
        typing{"short_sequence",
               {"\x1b(B\x1b"
                "7y\n"},
               "y\n"}),
    case_name);

// Here an escape byte at the end of a read waits for the next one, where input_decoder would take
// it as a key. The second case splits the two bytes of the string's end, ESC and the backslash.
INSTANTIATE_TEST_SUITE_P(
    split_replies, typed_text_reads,
    ::testing::Values(typing{"identity_in_three_reads", {"2\x1b", "[?64;1", ";2c\n"}, "2\n"},
                      typing{"string_split_in_its_end", {"\x1b]11;rgb:0/0/0\x1b", "\\5\n"}, "5\n"},
                      typing{"a_read_of_a_reply_alone", {"\x1b[0n", "7\n"}, "7\n"}),
    case_name);

// Typed escapes that begin no sequence, or sequences cut off, stay as they were typed.
INSTANTIATE_TEST_SUITE_P(
    typed_as_it_stands, typed_text_reads,
    ::testing::Values(
        typing{"line_end_breaks_a_sequence", {"\x1b[12\n"}, "\x1b[12\n"},
        typing{"escape_before_a_reply",
               {"\x1b\x1b[0n7\n"},
               "\x1b"
               "7\n"},
        typing{"escape_before_text_beyond_ascii", {"\x1b\xe6\x96\x87"}, "\x1b\xe6\x96\x87"},
        typing{"control_inside_a_string", {"\x1b]0;a\x01b\a"}, "\x1b]0;a\x01b\a"},
        typing{"string_longer_than_any_reply",
               {"\x1b]" + std::string(1100, 'x') + "\a"},
               "\x1b]" + std::string(1100, 'x') + "\a"},
        typing{"input_ends_inside_a_sequence", {"5\x1b[?64;"}, "5\x1b[?64;"},
        typing{"input_ends_after_an_escape", {"5\x1b"}, "5\x1b"}),
    case_name);

// Where one read ends and the next begins changes nothing.
TEST(typed_text, reads_split_anywhere_keep_what_one_read_keeps) {
  // Alternates replies that must vanish with look-alikes that must stay: a sequence broken by a
  // line end, an escape in front of a reply, and a long string that never gets its end.
  const std::string input = "1" + identity + "2\x1b]11;rgb:0/0/0\x1b\\\x1b[12\n\x1b\x1b[0n" +
                            "\x1bP1$r0m\x1b\\\xe6\x96\x87\x1b]" + std::string(1030, 'x') + "\n";
  const std::string whole = typed({input});
  // Spelled out, so that the loop compares with a known result and not merely one decoding with
  // another.
  ASSERT_EQ(whole, "12\x1b[12\n\x1b\xe6\x96\x87\x1b]" + std::string(1030, 'x') + "\n");
  // No split is skipped, not even right after an escape byte.
  for (std::size_t split = 1; split < input.size(); ++split) {
    EXPECT_EQ(typed({input.substr(0, split), input.substr(split)}), whole) << "split at " << split;
  }
}

}  // namespace
}  // namespace gongjv::platform::terminal
