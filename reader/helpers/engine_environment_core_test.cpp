/*
 * Checks engineEnvironment and withEngineSwitches against environments held in maps, so the
 * variables of the test process play no part. settingsOver turns such a map into the lookup and
 * gathers the returned settings by name, which leaves their order unchecked. The order of the
 * switches inside one value is checked, because the expected texts are compared whole.
 */
#include "reader/helpers/engine_environment_core.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavorin;

namespace {

using Env = std::map<std::string, std::string>;

// The settings made over an environment, as name -> value.
Env settingsOver(const Env& env, std::map<std::string, std::optional<std::string>>* before = nullptr) {
    Env out;
    for (const EnvironmentSetting& s :
         engineEnvironment([&](const std::string& name) -> std::optional<std::string> {
             // A missing name gives nullopt, which engineEnvironment treats differently from an
             // empty value.
             const auto it = env.find(name);
             return it == env.end() ? std::nullopt : std::optional(it->second);
         })) {
        out[s.name] = s.value;
        if (before) (*before)[s.name] = s.before;
    }
    return out;
}

// The switches stand in the order engineEnvironment pushes them, and the double quotes stay in the
// value, because splitting keeps them in the token.
const std::string kLean =
    "--js-flags=\"--wasm-lazy-compilation --no-wasm-tier-up --no-wasm-dynamic-tiering\" "
    "--disable-features=AudioServiceOutOfProcess --no-unsandboxed-zygote";
// The switch for software graphics is pushed before the others, so it leads when it is there at
// all.
const std::string kEngine = "--disable-gpu " + kLean;

} // namespace

TEST(EngineEnvironment, ALeanEngineOverAnEmptyEnvironment) {
    // Both thresholds are 128 * 1024 = 131072, written out in decimal.
    EXPECT_EQ(settingsOver({}), (Env{{"QT_XCB_GL_INTEGRATION", "none"},
                                     {"QT_QUICK_BACKEND", "software"},
                                     {"QTWEBENGINE_CHROMIUM_FLAGS", kEngine},
                                     {"MALLOC_MMAP_THRESHOLD_", "131072"},
                                     {"MALLOC_TRIM_THRESHOLD_", "131072"}}));
}

TEST(EngineEnvironment, WhatTheUserSetStays) {
    std::map<std::string, std::optional<std::string>> before;
    const Env set = settingsOver(
        {{"MALLOC_MMAP_THRESHOLD_", "65536"}, {"QTWEBENGINE_CHROMIUM_FLAGS", "--force-dark-mode"}}, &before);
    EXPECT_FALSE(set.count("MALLOC_MMAP_THRESHOLD_"));
    EXPECT_EQ(set.at("MALLOC_TRIM_THRESHOLD_"), "131072");
    // Switches that were missing are appended after the tokens already there, so the user's own
    // comes first.
    EXPECT_EQ(set.at("QTWEBENGINE_CHROMIUM_FLAGS"), "--force-dark-mode " + kEngine);
    EXPECT_EQ(before.at("QTWEBENGINE_CHROMIUM_FLAGS"), "--force-dark-mode");
    EXPECT_EQ(before.at("QT_XCB_GL_INTEGRATION"), std::nullopt);
}

// Graphics asked for on purpose, or chosen in one of the toolkit's variables (Qt Quick would find no
// GL beside a GL integration of none), keep the toolkit's and the engine's own choice.
TEST(EngineEnvironment, ChosenGraphicsAreLeftWhole) {
    // TAVORIN_GPU counts as asked for with any value but an empty one or "0", hence "yes" beside
    // "1".
    for (const Env& chosen :
         {Env{{"TAVORIN_GPU", "1"}}, Env{{"TAVORIN_GPU", "yes"}}, Env{{"QT_QUICK_BACKEND", "rhi"}},
          Env{{"QSG_RHI_BACKEND", "opengl"}}, Env{{"QT_XCB_GL_INTEGRATION", "xcb_egl"}}}) {
        const Env set = settingsOver(chosen);
        // Absent even where the environment itself chose this variable: the map holds only
        // settings to make, not the resulting environment.
        EXPECT_FALSE(set.count("QT_XCB_GL_INTEGRATION")) << chosen.begin()->first;
        EXPECT_FALSE(set.count("QT_QUICK_BACKEND")) << chosen.begin()->first;
        EXPECT_EQ(set.at("QTWEBENGINE_CHROMIUM_FLAGS"), kLean) << chosen.begin()->first;
    }
    EXPECT_EQ(settingsOver({{"TAVORIN_GPU", "0"}}).at("QT_QUICK_BACKEND"), "software");
}

TEST(EngineEnvironment, SwitchesAlreadyGivenKeepTheirValuesAndFeatureListsMerge) {
    // The value of --js-flags needs no quotes here because it holds a single flag without blanks.
    const std::vector<std::string> ours = {"--disable-gpu", "--js-flags=--wasm-lazy-compilation",
                                           "--disable-features=AudioServiceOutOfProcess"};
    // Tokens are joined again with one blank, so the double blank in the second case disappears. A
    // merged feature list keeps the place of the user's switch: "Foo,Bar" grows at the front, and
    // only the switches not found by name follow at the end, in the order of ours.
    const struct {
        const char* flags;
        const char* expected;
    } cases[] = {
        {"", "--disable-gpu --js-flags=--wasm-lazy-compilation --disable-features=AudioServiceOutOfProcess"},
        // A quoted value is one switch; the user's V8 flags win.
        {"--js-flags=\"--max-lazy --no-opt\"  --disable-gpu",
         "--js-flags=\"--max-lazy --no-opt\" --disable-gpu --disable-features=AudioServiceOutOfProcess"},
        {"--disable-features=Foo,Bar --enable-features=Baz",
         "--disable-features=Foo,Bar,AudioServiceOutOfProcess --enable-features=Baz --disable-gpu "
         "--js-flags=--wasm-lazy-compilation"},
        {"--disable-features=AudioServiceOutOfProcess,Foo",
         "--disable-features=AudioServiceOutOfProcess,Foo --disable-gpu --js-flags=--wasm-lazy-compilation"},
        // A name that only begins like ours is another switch.
        {"--disable-gpu-compositing",
         "--disable-gpu-compositing --disable-gpu --js-flags=--wasm-lazy-compilation "
         "--disable-features=AudioServiceOutOfProcess"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withEngineSwitches(c.flags, ours), c.expected) << c.flags;
}

TEST(EngineEnvironment, NothingToSetWhenEverythingIsGiven) {
    // The chosen GL integration turns software graphics off, so the switches wanted are just those
    // of kLean. Each is found by name and the feature is already listed, so the merged text equals
    // the given one and no setting is made.
    const Env all = {{"QT_XCB_GL_INTEGRATION", "xcb_glx"},
                     {"QTWEBENGINE_CHROMIUM_FLAGS", kLean},
                     {"MALLOC_MMAP_THRESHOLD_", "1"},
                     {"MALLOC_TRIM_THRESHOLD_", "1"}};
    EXPECT_TRUE(settingsOver(all).empty());
}
