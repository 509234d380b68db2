#include "main/InputRecorder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"

namespace frostclimb {
namespace {

// A click on a letterbox bar, or a mouse dragged out of the window, is off the rendering: it is
// recorded at the rendering's edge, so that the play's record stays within what the board and
// the game replay. The Space key's touch stays where it is.
TEST(InputRecorderTest, ATouchOffTheRenderingIsRecordedAtItsEdge) {
    const int width = fc::Canvas::TargetWidth(), height = fc::Canvas::TargetHeight();
    fc::Canvas::SetTargetSize(640, 1136);
    InputRecorder recorder;
    recorder.KeepInMemory();
    fc::Input input;
    input.BeginFrame();
    input.PressTouch(fc::Input::MOUSE_FINGER, {-40.0f, 500.0f});
    input.PressTouch(fc::Input::SPACE_FINGER, fc::Input::SPACE_TAP_POSITION);
    recorder.Observe(1, input, {});
    input.BeginFrame();
    input.MoveTouch(fc::Input::MOUSE_FINGER, {700.0f, 1200.0f});
    input.ReleaseTouch(fc::Input::MOUSE_FINGER, {700.0f, 1200.0f});
    input.ReleaseTouch(fc::Input::SPACE_FINGER);
    recorder.Observe(2, input, {});
    fc::Canvas::SetTargetSize(width, height);
    EXPECT_EQ(recorder.Memory(), "1 drag 0 500 640 1136 1\n1 drag -1 -1 -1 -1 1\n");
    std::string error;
    EXPECT_TRUE(ParseRecord("version " + std::to_string(frostclimb::RECORD_VERSION) + "\nseed 1\n" + recorder.Memory(), RecordBounds{}, error))
        << error;
}

}  // namespace
}  // namespace frostclimb
