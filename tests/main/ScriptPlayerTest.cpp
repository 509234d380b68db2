#include "main/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Time.h"

namespace frostclimb {
namespace {

InputScript Parse(const std::string& text) {
    std::string error;
    const std::optional<InputScript> script = ParseInputScript(text, error);
    EXPECT_TRUE(script) << error;
    return script.value_or(InputScript{});
}

// A record replays the clock it was made with: its step lines, and the fixed step everywhere
// else, also in a window whose own clock runs otherwise. A proof of one play counts its frames
// from its play scene; a plain script leaves the clock alone.
TEST(ScriptPlayerTest, TimeStepsComeFromTheRecordCountedFromWhereItBegins) {
    const float clock = 0.05f;
    const float fixed = fc::Time::FIXED_FRAME;
    const InputScript record = Parse("version 1\nseed 1\n7 dt 0x1p-5\n");
    const InputScript proof =
        Parse("version 1\nseed 1\nticket t\nplay\n0 dt 0x1p-4\n7 dt 0x1p-5\n");
    const InputScript plain = Parse("7 tap\n");
    ScriptPlayer recorded(record), played(proof), scripted(plain);
    EXPECT_EQ(recorded.Step(7, clock), 0x1p-5f);
    EXPECT_EQ(recorded.Step(8, clock), fixed);
    // Before its play scene a proof's frames take its first step (that of the scene's frame).
    EXPECT_EQ(played.Step(7, clock), 0x1p-4f);
    played.OnPlayScene(100);
    EXPECT_EQ(played.Step(100, clock), 0x1p-4f);
    EXPECT_EQ(played.Step(107, clock), 0x1p-5f);
    EXPECT_EQ(played.Step(108, clock), fixed);
    played.OnPlayScene(500);  // a later play scene moves nothing
    EXPECT_EQ(played.Step(107, clock), 0x1p-5f);
    EXPECT_EQ(scripted.Step(7, clock), clock);
}

}  // namespace
}  // namespace frostclimb
