/*
 * Works out which files one part of a tree makes: by arithmetic for their count, by a walk for
 * their paths. The count multiplies the folders that hold files by the files in each; the walk
 * goes depth first through those same folders, so the two must change together. Both number a
 * layer's folders from 0 across the whole layer, folder k having its children from k * per_folder
 * on, and take a part as the range first .. end - 1 of its split layer. Bytes come from the count
 * when one size fits all files, otherwise from the walk.
 */
#include "folders/files_of_tree.h"

#include <vector>

#include "platform/paths.h"

namespace gongjv::folders {
namespace {

constexpr wide beyond_64_bits = static_cast<wide>(~0ULL) + 1;

// n to the power, or beyond_64_bits when it passes 64 bits.
wide power(wide n, int exponent) {
  // Checked after each multiply, so result is below 2^64 before the next one and the product with
  // an int-sized n still fits in wide.
  wide result = 1;
  for (int at = 0; at < exponent; ++at) {
    result *= n;
    if (result >= beyond_64_bits) return beyond_64_bits;
  }
  return result;
}

// The number of multiples of step in first .. end - 1.
wide multiples_within(wide first, wide end, wide step) {
  // Multiples below a bound are that bound divided by step, rounded up, 0 included. For 3 .. 9 and
  // step 4: 3 - 1 = 2, which are 4 and 8.
  const auto rounded_up = [&](wide at) { return (at + step - 1) / step; };
  return end > first ? rounded_up(end) - rounded_up(first) : 0;
}

// The folders of the part that hold files, nothing past 64 bits.
std::optional<unsigned long long> holding_folders(const tree_shape& shape, const tree_part& part) {
  const int layers = shape.layers;
  const wide n = static_cast<wide>(shape.per_folder);
  if (part.split_layer == 0) {
    if (shape.files.in_every_folder) return tree_folders(layers, shape.per_folder);
    const wide last = power(n, layers);
    if (last >= beyond_64_bits) return std::nullopt;
    return static_cast<unsigned long long>(last);
  }
  const int split = part.split_layer;
  const wide own = static_cast<wide>(part.end - part.first);
  wide folders = 0;
  if (shape.files.in_every_folder) {
    const auto below = tree_folders(layers - split, shape.per_folder);
    if (!below) return std::nullopt;
    // Each own folder counts itself and all below it; the loop adds the upper folders that
    // makes_files gives to this part. With 3 per folder, 3 layers, split layer 2 and part 2 .. 4:
    // 3 * (3 + 1) = 12, plus folder 1 of layer 1, whose first folder below is 3, makes 13.
    folders = own * (static_cast<wide>(*below) + 1);
    for (int depth = 1; depth < split; ++depth) {
      folders += multiples_within(part.first, part.end, power(n, split - depth));
    }
  } else {
    folders = own * power(n, layers - split);
  }
  if (folders >= beyond_64_bits) return std::nullopt;
  return static_cast<unsigned long long>(folders);
}

}  // namespace

bool holds_files(const tree_shape& shape, int depth) {
  return shape.files.count > 0 && depth > 0 &&
         (depth == shape.layers || shape.files.in_every_folder);
}

bool makes_files(const tree_shape& shape, const tree_part& part, int depth, wide number) {
  // From the split layer down the number is not looked at: the caller must ask only about folders
  // within its part.
  if (part.split_layer == 0 || depth >= part.split_layer) return true;
  const wide first_below =
      number * power(static_cast<wide>(shape.per_folder), part.split_layer - depth);
  return first_below >= part.first && first_below < part.end;
}

std::optional<unsigned long long> part_files(const tree_shape& shape, const tree_part& part) {
  if (shape.files.count == 0 || shape.layers <= 0 || shape.per_folder <= 0) return 0;
  const auto folders = holding_folders(shape, part);
  if (!folders) return std::nullopt;
  // Multiplied as wide, so that a product past 64 bits is seen and not wrapped.
  const wide files = static_cast<wide>(*folders) * shape.files.count;
  if (files >= beyond_64_bits) return std::nullopt;
  return static_cast<unsigned long long>(files);
}

std::string file_path(std::string_view folder, unsigned long long index) {
  std::string path(folder);
  path += 'f';
  path += std::to_string(index);
  return path;
}

// Walks with a stack of its own and one path buffer that is cut back and extended. The view given
// to each is therefore good only during the call.
void each_tree_file(const tree_shape& shape, const tree_part& part,
                    const std::function<void(std::string_view path)>& each) {
  if (shape.files.count == 0 || shape.layers <= 0 || shape.per_folder <= 0) return;
  const std::string prefix = shape.location.substr(platform::folder_length(shape.location));
  const wide n = static_cast<wide>(shape.per_folder);
  // For each folder on the way down (the location's first): the child being visited, the
  // folder's number in its layer and the length of its path.
  struct level {
    int child;
    wide number;
    std::size_t path_end;
  };
  std::vector<level> stack{{0, 0, 0}};
  std::string path;
  while (!stack.empty()) {
    level& top = stack.back();
    const int depth = static_cast<int>(stack.size());  // of the children
    int first = 1, last = shape.per_folder;
    // With 4 per folder and part 6 .. 8, folder 1 above starts at 4 and gives children 3 to 4
    // (numbers 6 and 7); folder 2 starts at 8 and gives child 1 alone. A folder with nothing of
    // the part gets first past last and is left at once.
    if (depth == part.split_layer) {
      // Of the split layer, the part's own folders alone.
      const wide start = top.number * n;
      if (part.first > start) first = static_cast<int>(std::min<wide>(part.first - start, n)) + 1;
      last = part.end > start ? static_cast<int>(std::min<wide>(part.end - start, n)) : 0;
    }
    top.child = std::max(top.child + 1, first);
    if (top.child > last) {
      stack.pop_back();
      continue;
    }
    const wide number = top.number * n + static_cast<wide>(top.child - 1);
    path.resize(top.path_end);
    if (depth == 1) path += prefix;
    path += 'w';
    path += std::to_string(top.child);
    path += '/';
    if (holds_files(shape, depth) && makes_files(shape, part, depth, number)) {
      const std::size_t folder_end = path.size();
      for (unsigned long long index = 1; index <= shape.files.count; ++index) {
        path += 'f';
        path += std::to_string(index);
        each(path);
        path.resize(folder_end);
      }
    }
    // The push may move the stack's storage, so top must not be used after it.
    if (depth < shape.layers) stack.push_back({0, number, path.size()});
  }
}

std::optional<unsigned long long> part_bytes(const tree_shape& shape, const tree_part& part) {
  const auto files = part_files(shape, part);
  if (!files) return std::nullopt;
  const auto& given = shape.files;
  // A largest below smallest also counts as one size, the smallest.
  if (given.largest <= given.smallest) {
    const wide bytes = static_cast<wide>(*files) * given.smallest;
    if (bytes >= beyond_64_bits) return std::nullopt;
    return static_cast<unsigned long long>(bytes);
  }
  std::optional<unsigned long long> bytes = 0;
  each_tree_file(shape, part,
                 [&](std::string_view path) { bytes = add(bytes, tree_file_size(given, path)); });
  return bytes;
}

}  // namespace gongjv::folders
