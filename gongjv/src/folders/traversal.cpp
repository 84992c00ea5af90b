#include "folders/traversal.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/paths.h"
#include "translation.h"

namespace gongjv::folders {
namespace {

// Each thread holds one handle more while it opens the next; with the location's folder and
// the standard streams, the threads stay within 64.
static_assert(most_tree_threads * (std::max(2u, handle_budget / most_tree_threads) + 1) + 4 <= 64);
// Handles a thread holds at least while others run, and those it opens on top of them while it
// goes down a path by name.
constexpr unsigned least_held = 2, passing_handles = 2;
// Subtrees handed to the threads: enough per thread that they finish close together.
constexpr unsigned long long subtrees_per_thread = 16;
// Names shown of each end of a path, when it has more.
constexpr std::size_t shown_names = 6;

// The threads that may share a walk with left folder handles to spare, and the handles each
// may hold.
struct thread_plan {
  unsigned threads;
  unsigned handles_each;
};

thread_plan plan_threads(unsigned jobs, unsigned left) {
  const unsigned threads = std::min(jobs, std::max(1u, left / (least_held + passing_handles)));
  if (threads > 1) {
    return {threads, std::max(least_held,
                              std::min(handle_budget, left - threads * passing_handles) / threads)};
  }
  return {1, left > passing_handles ? std::min(handle_budget, left - passing_handles) : 1};
}

}  // namespace

std::string shown_path(const std::string& location, const std::vector<int>& names) {
  std::string path = location;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (names.size() > 2 * shown_names && at == shown_names) {
      path += "[... " + std::to_string(names.size() - 2 * shown_names) + " folders ...]";
      path += path_separator;
      at = names.size() - shown_names;
    }
    path += 'w' + in_str(names[at]) + path_separator;
  }
  return path;
}

void walk_threads::short_of_threads(unsigned ran, unsigned wanted, std::string reason) {
  if (!fewer_threads || ran < fewer_threads->ran) {
    fewer_threads = tree_threads_short{ran, wanted, std::move(reason)};
  }
}

void share_walk(walk_threads& walk, const tree_shape& shape, const tree_part& part,
                unsigned jobs_asked, const walk_plan& plan) {
  const int layers = shape.layers;
  const unsigned asked = std::max(1u, std::min(jobs_asked, most_tree_threads));
  const unsigned handles_left = platform::folder_handles_left();
  const auto planned = plan_threads(asked, handles_left);
  const unsigned jobs = planned.threads;
  walk.handles_per_thread = planned.handles_each;
  const std::string few_handles = detail::fill(
      detail::tr_text_plural("the descriptor limit leaves %s descriptor free",
                             "the descriptor limit leaves %s descriptors free", handles_left),
      {std::to_string(handles_left)});
  const auto n = static_cast<wide>(shape.per_folder);
  // The layer whose subtrees the threads share: the share's own, or deeper until there are
  // enough of them.
  int layer = part.split_layer;
  wide first = part.first, end = part.end;
  if (asked > 1 && n > 1) {
    while (layer < layers && end - first < asked * subtrees_per_thread) {
      first *= n;
      end *= n;
      ++layer;
    }
  }

  if (asked == 1 || layer == 0 || jobs == 1) {
    if (asked > 1 && layer > 0) {
      walk.short_of_threads(1, static_cast<unsigned>(std::min<wide>(asked, end - first)),
                            few_handles);
    }
    walk.guarded(plan.alone);
    return;
  }
  // Layer by layer down to the threads' one, the threads share each layer's folders, each made
  // in its parent opened by name: on a network file system every folder waits for round trips,
  // and one thread alone would wait for those of the layers above, one after the other. Then
  // the subtrees of the threads' layer, taken in turn.
  wide from = 0, to = 1;
  for (int depth = 1; depth <= layer && !walk.stop; ++depth) {
    if (depth == part.split_layer) {
      from = part.first;
      to = part.end;
    } else {
      from *= n;
      to *= n;
    }
    const int limit = depth == layer ? layers : depth;
    std::atomic<unsigned long long> next{0};
    const std::function<std::optional<subtree>()> take = [&]() -> std::optional<subtree> {
      const wide taken = from + next++;
      if (taken >= to || walk.stop) return std::nullopt;
      return subtree{depth, taken, limit};
    };
    const auto work = [&] { walk.guarded([&] { plan.each_thread(take); }); };
    // A share may have no folder of a layer (more shares than folders): its thread looks and
    // finds nothing.
    const auto wanted = static_cast<unsigned>(std::min<wide>(asked, to - from));
    const unsigned starting = std::max(1u, std::min(jobs, wanted));
    // A task limit, or an address space too small for another stack, leaves the walk to the
    // threads that could be started. Nothing is allocated while they run unjoined: an
    // exception then would end the process.
    std::vector<std::thread> threads;
    std::error_code not_started;
    try {
      threads.reserve(starting - 1);
      while (threads.size() + 1 < starting) threads.emplace_back(work);
    } catch (const std::system_error& error) {
      not_started = error.code();
    } catch (const std::bad_alloc&) {
      not_started = std::make_error_code(std::errc::not_enough_memory);
    }
    work();
    for (auto& thread : threads) thread.join();
    const auto ran = static_cast<unsigned>(threads.size()) + 1;
    if (ran < wanted) {
      walk.short_of_threads(ran, wanted,
                            not_started
                                ? detail::fill(detail::tr_text("a thread could not be started: %s"),
                                               {detail::tr_text_reason(not_started.message())})
                                : few_handles);
    }
  }
}

}  // namespace gongjv::folders
