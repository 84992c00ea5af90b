/*
 * Feeds a program's terminal output to a libvterm terminal and answers questions about the screen
 * that results. The constructor registers two callback tables with this object as their user
 * pointer. feed then drives libvterm's parser, which calls back during the write, and those
 * callbacks keep the title, its stack, the cursor's visibility and the mouse mode. Cells and the
 * cursor's position are not copied: they are asked of libvterm at each call, with its 0-based
 * positions turned into 1-based ones.
 */
#include "screen.h"

#include <vterm.h>

namespace gongjv::testing {
namespace {

// A colour that is neither the default nor a palette index, such as a direct RGB one, also gives
// default_colour, so the two compare equal in a cell_look.
int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return default_colour;
  }
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : default_colour;
}

// The lead byte carries the top bits and each later byte six more: 0x4E2D takes the third branch
// and becomes E4 B8 AD.
void append_utf8(std::string& text, uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

screen::screen(int rows, int columns, bool utf8) : terminal_(vterm_new(rows, columns)) {
  vterm_set_utf8(terminal_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(terminal_);
  // Static because libvterm keeps the pointer, not a copy, so the table must outlive the screen.
  // All screens share it; self tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks all{};
    all.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      return on_property(property, value, self);
    };
    return all;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static const VTermParserCallbacks unrecognised = [] {
    VTermParserCallbacks all{};
    all.csi = [](const char* leader, const long arguments[], int count, const char* intermediate,
                 char command, void* self) {
      // 0 tells libvterm the sequence was not handled. Only a plain CSI ... t with an argument
      // passes.
      if (leader || intermediate || command != 't' || count < 1) return 0;
      static_cast<screen*>(self)->on_window_operation(CSI_ARG(arguments[0]));
      return 1;
    };
    return all;
  }();
  vterm_screen_set_unrecognised_fallbacks(screen_, &unrecognised, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // Resetting reports properties through the callbacks, so they are set first.
  vterm_screen_reset(screen_, 1);
}

// Only the first argument is looked at. A pop with nothing pushed leaves the title as it is.
void screen::on_window_operation(long operation) {
  constexpr long push_title = 22, pop_title = 23;
  if (operation == push_title) {
    titles_.push_back(title_);
  } else if (operation == pop_title && !titles_.empty()) {
    title_ = titles_.back();
    titles_.pop_back();
  }
}

screen::~screen() {
  vterm_free(terminal_);
}

int screen::on_property(int property, void* value, void* self) {
  auto& me = *static_cast<screen*>(self);
  const auto& given = *static_cast<VTermValue*>(value);
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      me.cursor_visible_ = given.boolean != 0;
      break;
    case VTERM_PROP_MOUSE:
      me.mouse_mode_ = given.number;
      break;
    case VTERM_PROP_TITLE:
      me.title_ = given.string ? given.string : "";
      break;
    default:
      break;
  }
  return 1;
}

void screen::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

// Reading empties libvterm's buffer, so each answer is given once.
std::string screen::replies() {
  std::string sent(vterm_output_get_buffer_current(terminal_), '\0');
  sent.resize(vterm_output_read(terminal_, sent.data(), sent.size()));
  return sent;
}

cell_look screen::at(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  cell_look look;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    append_utf8(look.text, cell.chars[i]);
  }
  look.foreground = colour_index(cell.fg, true);
  look.background = colour_index(cell.bg, false);
  look.bold = cell.attrs.bold != 0;
  look.reverse = cell.attrs.reverse != 0;
  return look;
}

std::string screen::row_text(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(terminal_, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns;) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const std::string shown = at(row, column).text;
    text += shown.empty() ? " " : shown;
    column += cell.width > 1 ? cell.width : 1;  // a wide character's second cell is its own
  }
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

int screen::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

int screen::cursor_column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

}  // namespace gongjv::testing
