/*
 * Checks the JSON reader and writer against each other and on single texts: one value goes through
 * write, parse and write again, and a list of broken texts must each give nothing.
 */
#include "reader/helpers/json.h"

#include <gtest/gtest.h>

using namespace tavorin;

TEST(Json, ReadsWhatItWritesAndKeepsWholeNumbersExact) {
    json::Object o;
    o["name"] = "نشانه \"یک\"\n\t\\ \x01";
    o["offset"] = int64_t(9007199254740993); // beyond a double's exact range
    o["list"] = json::Array{1, -2.5, true, nullptr, json::Object{}};
    for (bool indent : {false, true}) {
        const std::string text = json::write(o, indent);
        const auto back = json::parse(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back->get("name")->string(), *o["name"].string());
        // 9007199254740993 is 2^53 + 1; passed through a double it would come back as
        // 9007199254740992.
        EXPECT_EQ(back->get("offset")->integer(), 9007199254740993);
        const json::Array& list = *back->get("list")->array();
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[1].integer(), std::nullopt);
        EXPECT_EQ(list[2].boolean(), true);
        EXPECT_EQ(json::write(*back, indent), text);
    }
    // U+0628 takes two bytes in UTF-8 and the surrogate pair, U+1F600, takes four.
    EXPECT_EQ(json::parse(R"( {"a": "\u0628\ud83d\ude00", "b": 2.0} )")->get("a")->string()->size(), 6u);
    EXPECT_EQ(json::parse(R"({"b": 2.0})")->get("b")->integer(), 2);
    // Bytes that are not UTF-8 are never written as they are: the file must read back.
    EXPECT_EQ(*json::parse(json::write(json::Value("a\xC3")))->string(), "a\xEF\xBF\xBD");
}

TEST(Json, RefusesTextThatIsNotWholeJson) {
    // The list below holds only views, so this string needs a name to live as long as the loop.
    const std::string deep(65, '[');
    for (std::string_view bad : std::initializer_list<std::string_view>{
             "", "{", R"({"a":1)", R"({"a":1,})", "[1 2]", "01", "1.", "-", "tru", R"("\x")", "\"a\nb\"",
             R"("\ud800")", "\"\xC3\"", "\"\xC0\xAF\"", "{} x", std::string_view(deep)})
        EXPECT_EQ(json::parse(bad), std::nullopt) << bad;
    EXPECT_TRUE(json::parse(std::string(64, '[') + std::string(64, ']')));
}
