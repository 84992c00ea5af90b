// The choice of the messages' language and the lookup in the catalogs the library carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <gongjv>
#include <string>
#include <vector>

#include "language/catalog.h"
#include "language/choice.h"
#include "platform/languages.h"
#include "translation.h"

namespace {

using gongjv::detail::fill;
using gongjv::detail::tr;
using gongjv::detail::tr_plural;

// A locale name's encoding suffix plays no part, and a script or region tag decides between the
// two Chinese catalogs: zh_SG reads zh_CN, while zh_HK and zh_MO read zh_TW. An empty result means
// that no catalog fits, which differs from "en": the C and POSIX names do settle on English.
TEST(CatalogLanguage, NamesTakeTheCatalogOfTheirScript) {
  const struct {
    const char* name;
    const char* catalog;
  } cases[] = {
      {"zh_CN.UTF-8", "zh_CN"},
      {"zh_CN.GB18030", "zh_CN"},
      {"zh_SG", "zh_CN"},
      {"zh", "zh_CN"},
      {"zh-Hans-CN", "zh_CN"},
      {"zh_TW.UTF-8", "zh_TW"},
      {"zh_HK.UTF-8", "zh_TW"},
      {"zh_MO", "zh_TW"},
      {"zh-Hant", "zh_TW"},
      {"zh-TW", "zh_TW"},
      {"zh-Hant-HK", "zh_TW"},
      {"en_US.UTF-8", "en"},
      {"en", "en"},
      {"C", "en"},
      {"POSIX", "en"},
      {"C.UTF-8", "en"},
      {"fr_FR.UTF-8", ""},
      {"ja_JP", ""},
      {"", ""},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(gongjv::detail::catalog_language(each.name), each.catalog) << each.name;
  }
}

TEST(CatalogLanguage, TheFirstNameWithACatalogWinsAndNoneMeansEnglish) {
  using gongjv::detail::chosen_language;
  // Names are tried in order and those without a catalog are passed over: fr and de give nothing,
  // so zh_TW is taken before zh_CN is reached.
  EXPECT_EQ(chosen_language({"fr", "de", "zh_TW", "zh_CN"}), "zh_TW");
  // English counts as a match of its own, so it ends the search although a Chinese catalog
  // follows.
  EXPECT_EQ(chosen_language({"en", "zh_CN"}), "en");
  EXPECT_EQ(chosen_language({"fr_FR.UTF-8", "de"}), "en");
  EXPECT_EQ(chosen_language({}), "en");
}

#ifndef _WIN32
// The variables gettext reads, set for one case and put back after it.
class environment {
 public:
  // A null argument removes the variable, while "" sets it to an empty value; the cases below need
  // both, since gettext's rules speak of empty variables too.
  environment(const char* language, const char* all, const char* messages, const char* lang) {
    set("LANGUAGE", language);
    set("LC_ALL", all);
    set("LC_MESSAGES", messages);
    set("LANG", lang);
  }
  // A variable that was absent is removed again rather than left empty, so that later tests find
  // the environment exactly as it was.
  ~environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string before the variable changes, because setenv or
    // unsetenv may invalidate the pointer getenv returned.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// LC_ALL goes before LC_MESSAGES and that before LANG, an empty one counting as unset: with LC_ALL
// "" the answer is zh_HK.UTF-8 from LC_MESSAGES. A LANGUAGE list replaces the locale's name
// instead of preceding it, and its empty items vanish: "fr::zh_TW:" gives fr and zh_TW, without
// zh_CN.UTF-8.
TEST(PreferredLanguages, FollowGettextsOrder) {
  const struct {
    const char *language, *all, *messages, *lang;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", {"zh_TW.UTF-8"}},
      {nullptr, "zh_CN.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", {"zh_CN.UTF-8"}},
      {nullptr, "", "zh_HK.UTF-8", "en_US.UTF-8", {"zh_HK.UTF-8"}},
      {"en", nullptr, nullptr, "zh_CN.UTF-8", {"en"}},
      {"fr::zh_TW:", nullptr, nullptr, "zh_CN.UTF-8", {"fr", "zh_TW"}},
      {"", nullptr, nullptr, "zh_CN.UTF-8", {"zh_CN.UTF-8"}},
      // The C locale means English whatever LANGUAGE says, as gettext has it.
      {"zh_CN", nullptr, nullptr, "C", {"C"}},
      {"zh_CN", "POSIX", nullptr, "zh_CN.UTF-8", {"C"}},
      {"zh_CN", nullptr, nullptr, "C.UTF-8", {"C"}},
      {"zh_CN", nullptr, nullptr, nullptr, {"C"}},
  };
  for (const auto& each : cases) {
    // The guard lives for one turn of the loop, so each case starts from the original variables
    // and not from those of the case before.
    const environment set(each.language, each.all, each.messages, each.lang);
    EXPECT_EQ(gongjv::platform::preferred_languages(), each.expected)
        << (each.language ? each.language : "-") << " " << (each.lang ? each.lang : "-");
  }
}

TEST(MessageLanguage, TheEnvironmentChoosesUntilACallerDoes) {
  {
    const environment set(nullptr, nullptr, nullptr, "zh_HK.UTF-8");
    // The empty name hands the choice back to the environment, undoing what an earlier test chose.
    // It comes after the guard so that the variables are already in place.
    gongjv::set_message_language("");
    EXPECT_EQ(gongjv::message_language(), "zh_TW");
  }
  {
    const environment set("en", nullptr, nullptr, "zh_CN.UTF-8");
    gongjv::set_message_language("");
    EXPECT_EQ(gongjv::message_language(), "en");
    // An explicit choice outranks LANGUAGE, which still says en here.
    gongjv::set_message_language("zh_CN");
    EXPECT_EQ(gongjv::message_language(), "zh_CN");
  }
  // The choice is shared by the whole process, so the test ends on a fixed language rather than
  // one that depends on the machine's environment.
  gongjv::set_message_language("en");
}
#endif

// A message the catalogs hold, as its translators wrote it.
constexpr const char* standard_output = "cannot write standard output: %s";

TEST(MessageLanguage, MessagesComeFromTheCatalogChosen) {
  const struct {
    const char* asked;
    const char* language;
    std::string message;
  } cases[] = {
      {"zh_CN", "zh_CN", "无法写入标准输出：%s"},       {"zh_TW", "zh_TW", "無法寫入標準輸出：%s"},
      {"zh_HK.UTF-8", "zh_TW", "無法寫入標準輸出：%s"}, {"fr:de", "en", standard_output},
      {"fr:zh_CN", "zh_CN", "无法写入标准输出：%s"},    {"en_GB", "en", standard_output},
  };
  // What is asked may be a colon-separated list, searched like LANGUAGE: "fr:zh_CN" skips fr and
  // takes zh_CN, and "fr:de" runs out and falls back to English, where tr gives the message
  // itself.
  for (const auto& each : cases) {
    gongjv::set_message_language(each.asked);
    EXPECT_EQ(gongjv::message_language(), each.language) << each.asked;
    EXPECT_EQ(tr(standard_output), each.message) << each.asked;
  }
  gongjv::set_message_language("zh_TW");
  // A Chinese catalog is in use here, so this checks the lookup that misses: the caller gets its
  // own text back, never an empty string.
  EXPECT_STREQ(tr("a message no catalog has"), "a message no catalog has");
  gongjv::set_message_language("en");
}

TEST(MessageLanguage, EnglishTakesOneFormForOneAndChineseOneForAll) {
  // The number only picks the form: 1 takes the singular, 0 and 7 the plural. The %s comes back
  // unfilled, as putting the value in is left to fill.
  gongjv::set_message_language("en");
  EXPECT_STREQ(tr_plural("%s folder", "%s folders", 1), "%s folder");
  EXPECT_STREQ(tr_plural("%s folder", "%s folders", 0), "%s folders");
  EXPECT_STREQ(tr_plural("%s folder", "%s folders", 7), "%s folders");
}

#if defined(__GLIBC__)
}  // namespace
#include "language/system_reasons.h"
namespace {

// The catalogs find a reason by the words the system gives it: glibc's, in the C locale's
// English, as the library reads them.
TEST(SystemReasons, AreTheWordsOfStrerror) {
  // A reason whose English differs from strerror's by even one character would not be found by its
  // words, so the whole table is compared.
  for (const auto& reason : gongjv::detail::system_reasons) {
    EXPECT_STREQ(std::strerror(reason.number), reason.english) << reason.number;
  }
}

TEST(SystemReasons, ComeInTheLanguageChosenAndAsTheSystemGaveThemWhenUnknown) {
  gongjv::set_message_language("zh_TW");
  // The lookup takes the words and not the error number, so strerror's text serves as the key.
  EXPECT_EQ(gongjv::detail::tr_text_reason(std::strerror(ENOTDIR)), "不是目錄");
  EXPECT_EQ(gongjv::detail::tr_text_reason("Exec format error"), "Exec format error");
  gongjv::set_message_language("en");
  EXPECT_EQ(gongjv::detail::tr_text_reason(std::strerror(ENOTDIR)), "Not a directory");
}
#endif

// Both values are offered to every pattern. "%2$s" picks by position, so a translation can reorder
// them; "%%" gives one percent sign; a third %s has no value and becomes empty, leaving the
// trailing space; other uses of % stay as written.
TEST(Fill, PlaceholdersTakeTheirValues) {
  const struct {
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"cannot make %s: %s", "cannot make t/w1/: Not a directory"},
      {"%2$s：无法创建 %1$s", "Not a directory：无法创建 t/w1/"},
      {"100%% of %s", "100% of t/w1/"},
      {"%s %s %s", "t/w1/ Not a directory "},
      {"a lone % stays, and %d too", "a lone % stays, and %d too"},
      {"ends with %", "ends with %"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(fill(each.pattern, {"t/w1/", "Not a directory"}), each.expected) << each.pattern;
  }
}

TEST(Catalog, AnythingButAWellFormedCatalogHoldsNothing) {
  const std::string magic = "\xde\x12\x04\x95";
  const std::string cases[] = {
      "",
      magic,
      std::string("not a catalog at all, but long enough to be read as one"),
      // One entry whose tables lie past the end.
      magic + std::string(4, '\0') + "\x01\0\0\0" + "\xff\xff\0\0" + "\xff\xff\0\0" +
          std::string(8, '\0'),
  };
  for (const auto& bytes : cases) {
    const gongjv::detail::catalog catalog(bytes);
    // The empty id is looked up too, because gettext catalogs keep their header entry under it.
    EXPECT_TRUE(catalog.find("").empty());
    EXPECT_TRUE(catalog.find("cannot write standard output: %s").empty());
  }
}

}  // namespace
