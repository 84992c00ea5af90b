// Envelopes recorded once and kept: any change of the envelope format, the mask bytes or the
// tables fails here, on every platform.
#include <gtest/gtest.h>

#include <fstream>
#include <gongjv>
#include <sstream>
#include <string>
#include <vector>

#include "every_path.h"

namespace gongjv {
namespace {

// The plain text is held as bytes, but the envelope stays as the hex text of the file.
struct golden_vector {
  std::string name, plain, envelope_hex;
};

std::vector<golden_vector> read_golden_vectors() {
  // A file that does not open yields no lines and so an empty list, which the size check in the
  // test reports.
  std::ifstream file(GONGJV_TEST_DATA_DIR "/jami_envelopes.txt");
  std::vector<golden_vector> vectors;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, plain_hex, envelope_hex;
    fields >> name >> plain_hex >> envelope_hex;
    // Reading with >> skips white space and cannot yield an empty field, so the file writes "-"
    // for an empty plain text.
    if (plain_hex == "-") plain_hex.clear();
    vectors.push_back({name, jami::fromHex(plain_hex), envelope_hex});
  }
  return vectors;
}

class golden_vectors : public testing::every_path {};
GONGJV_ON_EVERY_PATH(golden_vectors);

TEST_P(golden_vectors, envelopes_are_unchanged) {
  const auto vectors = read_golden_vectors();
  ASSERT_GE(vectors.size(), 12u) << "golden vector file missing or short";
  for (const auto& vector : vectors) {
    SCOPED_TRACE(vector.name);
    // The texts are compared as they stand, so the file must hold upper-case digits, as toHex
    // writes them.
    EXPECT_EQ(jami::encryptToHex(vector.plain), vector.envelope_hex);
    EXPECT_EQ(jami::decryptFromHex(vector.envelope_hex), vector.plain);
  }
}

}  // namespace
}  // namespace gongjv
