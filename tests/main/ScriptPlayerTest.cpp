#include "main/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace frostclimb {
namespace {

InputScript Parse(const std::string& text) {
    std::string error;
    const std::optional<InputScript> script = ParseInputScript(text, error);
    EXPECT_TRUE(script) << error;
    return script.value_or(InputScript{});
}

// A dt line is one drawn frame, taken once, as soon as its logic frame is next or has been
// passed (a drawn frame that ran two logic frames jumps over a line's frame); lines of one frame
// come in file order. A proof of one play counts its frames from its play scene.
TEST(ScriptPlayerTest, DrawnFramesComeFromTheScriptCountedFromWhereItBegins) {
    const InputScript record = Parse("version 2\nseed 1\n7 dt 0x1p-5\n7 dt 0x1p-7\n9 dt 0x1p-3\n");
    const InputScript proof =
        Parse("version 2\nseed 1\nticket t\nplay\n0 dt 0x1p-4\n7 dt 0x1p-5\n");
    const InputScript plain = Parse("7 tap\n");
    ScriptPlayer recorded(record), played(proof), scripted(plain);
    EXPECT_EQ(recorded.DrawnFrame(6), std::nullopt);
    EXPECT_EQ(recorded.DrawnFrame(7), 0x1p-5f);
    EXPECT_EQ(recorded.DrawnFrame(7), 0x1p-7f);
    EXPECT_EQ(recorded.DrawnFrame(7), std::nullopt);
    EXPECT_EQ(recorded.DrawnFrame(10), 0x1p-3f);  // frame 9 was run in an earlier drawn frame
    EXPECT_EQ(recorded.DrawnFrame(11), std::nullopt);
    // Before its play scene a proof takes no line.
    EXPECT_EQ(played.DrawnFrame(7), std::nullopt);
    played.OnPlayScene(100);
    EXPECT_EQ(played.DrawnFrame(100), 0x1p-4f);
    EXPECT_EQ(played.DrawnFrame(106), std::nullopt);
    played.OnPlayScene(500);  // a later play scene moves nothing
    EXPECT_EQ(played.DrawnFrame(107), 0x1p-5f);
    EXPECT_EQ(scripted.DrawnFrame(7), std::nullopt);
}

}  // namespace
}  // namespace frostclimb
