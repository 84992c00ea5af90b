#include "messages.h"

#include <gongjv>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/text_output.h"

namespace gongjv {
namespace {

struct sink_slot {
  std::mutex lock;
  std::shared_ptr<const message_sink> sink =
      std::make_shared<const message_sink>(write_to_standard_error);
};

// Built at first use, so that a message from another object's start-up still finds it.
sink_slot& slot() {
  static sink_slot the_slot;
  return the_slot;
}

}  // namespace

void write_to_standard_error(std::string_view line) {
  platform::write_library_text(std::cerr, line);
}

void set_message_sink(message_sink sink) {
  auto replacement = std::make_shared<const message_sink>(std::move(sink));
  std::lock_guard<std::mutex> hold(slot().lock);
  slot().sink.swap(replacement);
}

void detail::emit_message(std::string_view line) {
  std::shared_ptr<const message_sink> sink;
  {
    std::lock_guard<std::mutex> hold(slot().lock);
    sink = slot().sink;
  }
  // Called outside the lock, so that a sink may itself set the sink; the copy keeps the one it
  // took alive meanwhile.
  if (*sink) (*sink)(line);
}

}  // namespace gongjv
