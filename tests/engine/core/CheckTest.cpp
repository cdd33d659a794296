/*
 * Breaks rules of the engine on purpose and expects the program to stop with a message that says
 * what to do instead. One test exercises the macro itself; the others come from a table whose rows
 * pair a function that breaks a rule with the text expected. Each row runs as a death test in a
 * child process, after the parent has asked whether this machine can reach the rule at all.
 */
#include "engine/core/Check.h"
#include "engine/audio/ClipCache.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/audio/WavWriter.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <AL/alc.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// Writes a short silent clip at `file`.
void writeClip(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    engine::WavWriter w;
    ASSERT_TRUE(w.open(file, 44100, 1));
    // Value-initialised, so the samples are zero; 441 of them last 10 ms.
    std::vector<std::int16_t> silence(441);
    w.write(silence.data(), silence.size());
}

// One row of the table. `message` is a regular expression searched for in the child's error
// output, which is why parentheses in it are escaped. `name` becomes part of the test's name and
// may hold only letters and digits. Rows that can run anywhere leave out `unreachable`.
struct Rule {
    const char* name;
    /// Breaks the rule (or skips the test where this machine cannot reach it).
    std::function<void()> breakIt;
    /// What the message says to do instead.
    const char* message;
    /// Why this machine cannot break it, or "" (asked before the program is let die).
    std::function<std::string()> unreachable = [] { return std::string(); };
};

// Tries to open the device: success gives an empty string, failure the reason, which the test then
// shows as its cause for skipping.
std::string noLoopback() {
    std::string error;
    return engine::OpenAlDevice::openLoopback(44100, error) ? std::string() : error;
}

std::string noSoundDevice() {
    std::string error;
    return engine::OpenAlDevice::openDefault(error) ? std::string() : error;
}

class BrokenRule : public ::testing::TestWithParam<Rule> {};

} // namespace

// The checks are on in the optimised build, where assert is not, and a broken one names where it broke
// and what to do instead.
TEST(Check, StaysOnInEveryBuildAndSaysWhereAndWhatToDoInstead) {
    // In this style the child runs the test binary afresh instead of going on from a fork, so
    // threads alive in the parent cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ENGINE_CHECK(1 + 1 == 3, "count again"),
                 "towsmash: error: broken rule at .*CheckTest\\.cpp:[0-9]+ \\(1 \\+ 1 == 3\\): count again");
    // A check that holds must let the program go on.
    ENGINE_CHECK(1 + 1 == 2, "never said");
}

// Each rule a header of the engine states for its callers stops the program when broken, saying what to
// do instead. (A scene loaded at once inside a frame is in tests/engine/physics/PhysicsTest.cpp.)
TEST_P(BrokenRule, StopsTheProgramSayingWhatToDoInstead) {
    // Asked in the parent, since a child that merely could not open a device would fail to die as
    // expected and be counted as a failure.
    if (std::string why = GetParam().unreachable(); !why.empty()) GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GetParam().breakIt(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    EngineHeaders, BrokenRule,
    ::testing::Values(
        Rule{"SwappingInNoPreferences",
             [] {
                 auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
                 e->swapPrefs(nullptr);
             },
             "swapPrefs takes the store to use from now on"},
        Rule{"AskingATemplatesComponentForItsEngine",
             [] {
                 auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
                 engine::GameObject* crate = e->assets().loadTemplate("things/Crate");
                 (void)crate->getComponent<Probe>()->engine();
             },
             "a template's have none: copy the template into the scene \\(Engine::instantiate\\)"},
        Rule{"ReadingAnArrayPastItsEnd",
             [] {
                 std::vector<int> numbers{1, 2};
                 // Goes through the type's array interface, as a caller holding only a field type
                 // would. The list has two elements, so index 2 is the first one past the end.
                 const auto* list =
                     static_cast<const engine::ArrayFieldType*>(engine::fieldTypeOf<std::vector<int>>());
                 (void)list->element(&numbers, 2);
             },
             "ask count first"},
        Rule{"KeepingContactEventsPastTheirWorld",
             [] {
                 auto physics = std::make_unique<engine::Physics>();
                 auto events = physics->takeContactEvents();
                 // `events` is still alive here, so the world goes first, which is the order the
                 // rule forbids.
                 physics.reset();
             },
             "would outlive its physics world; let the batch go first"},
        Rule{"ACheckpointInsideABatch",
             [] {
                 testsupport::TempDir dir;
                 auto prefs = engine::Prefs::open((dir.path() / "prefs.sqlite3").string());
                 prefs->batch([&] {
                     prefs->setInt("coin", 1);
                     prefs->checkpoint();
                 });
             },
             "call it once the write is done"},
        Rule{"ACheckpointFromTheWriteObserver",
             [] {
                 testsupport::TempDir dir;
                 auto prefs = engine::Prefs::open((dir.path() / "prefs.sqlite3").string());
                 // The observer runs as part of a write, so it is the setInt below that leads to
                 // the forbidden checkpoint.
                 prefs->setWriteObserver([&](std::string_view, std::string_view) { prefs->checkpoint(); });
                 prefs->setInt("coin", 1);
             },
             "from inside a batch or the write observer"},
        Rule{"ClipBuffersDeletedWithoutTheirContext",
             [] {
                 std::string error;
                 auto device = engine::OpenAlDevice::openLoopback(44100, error);
                 testsupport::TempDir dir;
                 writeClip(dir.path() / "sounds" / "Quiet.wav");
                 engine::Assets assets({dir.path()});
                 engine::ClipCache clips(true);
                 // Loads a clip so that the cache has a buffer to delete.
                 ASSERT_NE(clips.get(assets, "sounds/Quiet.wav"), nullptr);
                 // The rule breaks when the lambda returns: locals are destroyed in reverse order,
                 // so `clips` goes first, with no context current although `device` still exists.
                 alcMakeContextCurrent(nullptr);
             },
             "make that device current \\(OpenAlDevice::makeCurrent\\) before the cache goes", noLoopback},
        Rule{"MixingOnRequestOnASoundDevice",
             [] {
                 std::string error;
                 auto device = engine::OpenAlDevice::openDefault(error);
                 // Room for the 32 frames asked for below, at two samples each.
                 std::vector<std::int16_t> out(64);
                 device->render(out.data(), 32);
             },
             "only a loopback renderer \\(openLoopback\\) mixes on request", noSoundDevice}),
    [](const auto& info) { return std::string(info.param.name); });
