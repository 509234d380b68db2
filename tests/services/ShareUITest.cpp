/*
 * Drives the share popup through its buttons and checks what leaves it: the message text, the
 * calls made to the Java plugin, the analytics events, the sounds and the picture file in the data
 * folder. Set-up writes its own language document, builds the popup inactive, wires it, activates
 * it and runs one frame. Calls and events pile up in shared records, so a test clears them before
 * the action it measures. Picture files are written by a worker, so a test waits for that worker
 * before it reads a new file.
 */
#include "services/ShareUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gameplay/Config.h"
#include "platform/host/HostJavaClasses.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/storage/Files.h"
#include "platform/text/TextResource.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "services/ShareManager.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/TempDir.h"

namespace {

// A share template with the score twice and the link, in every language.
constexpr const char* TEMPLATE = "{N} lines! Beat {N}: {URL}";

// Keeps its own copy of the wiring, whose pointers let the tests read the panel, the target row
// and the picture directly.
class ShareUITest : public ScreenFixture {
protected:
    void SetUp() override {
        // The text document, content root and language come before the base set-up, so that texts
        // loaded from there on come from this document.
        const std::filesystem::path json =
            std::filesystem::path(m_content.Path()) / "assets" / "JsonData";
        std::filesystem::create_directories(json);
        std::ofstream(json / "LanguageText.json") << LanguageDocument();
        fc::SetContentRoot(m_content.Path());
        fc::PhoneHost::SetLanguage("en");
        ScreenFixture::SetUp();

        // Inactive while it is wired, as a scene load builds it.
        fc::GameObject* o = engine.CreateObject("ShareUI");
        o->SetActive(false);
        o->AddComponent<fc::RectTransform>();
        ui = o->AddComponent<ShareUI>();
        ShareUI::Wiring w;
        w.popupCurve = AddPopupPanel(*o, true);
        fc::GameObject* row = engine.CreateObject("Targets", &w.popupCurve->Object());
        w.shareBtnsTr = row->AddComponent<fc::RectTransform>();
        // The height of 140 equals the distance below zero at which the slide test expects the row
        // to start.
        w.shareBtnsTr->SetSizeDelta({520.0f, 140.0f});
        w.screenShotImage = engine.CreateObject("ShareImage", o)->AddComponent<fc::Image>();
        // Four bytes a pixel: 4 * 3 * 4 = 48 bytes, all 200. The small uneven size lets a test
        // recognise the written file by its width and height.
        fc::Picture picture{4, 3, std::vector<uint8_t>(4 * 3 * 4, 200)};
        w.screenShotImage->SetSprite(
            fc::Sprite::FromTexture(fc::Texture::FromPicture(picture, "share")));
        w.curve = fc::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        ui->Wire(w);
        wiring = w;
        o->SetActive(true);
        engine.Step(FRAME);  // before its first frame: the picture written, the popup hidden
        // The picture is written on the picture worker.
        fc::PictureJobs::Finish();
        // Whatever building the popup recorded is dropped, so each test starts from empty records.
        fc::JavaBridge::ClearCalls();
        events.clear();
    }
    void TearDown() override {
        // The plugin class is registered process-wide and one test replaces it with a failing one,
        // so the host's own definition is put back here for the tests that follow.
        fc::JavaBridge::RegisterClass(fc::JavaBridge::SHARE_PLUGIN_CLASS,
                                      fc::HostJavaClasses().at(fc::JavaBridge::SHARE_PLUGIN_CLASS));
        fc::PhoneHost::SetLanguage("");
        fc::SetContentRoot("");
        ScreenFixture::TearDown();
    }

    // Each key holds five equal texts, so the entry picked for a language makes no difference. The
    // text goes into the JSON unescaped: it must not contain quotes or backslashes.
    static std::string LanguageDocument() {
        auto five = [](const std::string& text) {
            return "[\"" + text + "\", \"" + text + "\", \"" + text + "\", \"" + text + "\", \"" +
                   text + "\"]";
        };
        return "{\"comm_moregames\": " + five("More") + ", \"comm_err\": " + five("Error") +
               ", \"comm_err_ads\": " + five("No ad") + ", \"share_result\": " + five(TEMPLATE) +
               ", \"exit_game\": " + five("Leave?") + "}";
    }

    // The plugin calls "CallSharePost" recorded since the last clear, as their argument lists.
    static std::vector<std::vector<std::string>> Posts() {
        std::vector<std::vector<std::string>> out;
        // Calls that failed are left out, so a broken plugin counts as no post.
        for (const fc::JavaCall& c : fc::JavaBridge::Calls())
            if (c.method == "CallSharePost" && c.ok) out.push_back(c.args);
        return out;
    }
    // Each analytics event as "name/param". Leaves the events in place, unlike Played(), which
    // empties them.
    std::vector<std::string> Analytics() {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e["event"] == "analytics")
                out.push_back(e["name"].get<std::string>() + "/" + e["param"].get<std::string>());
        return out;
    }
    fc::Vec2 RowPosition() const { return wiring.shareBtnsTr->AnchoredPosition(); }

    fc::test::TempDir m_content{"content"};
    ShareUI* ui = nullptr;
    ShareUI::Wiring wiring;
};

TEST_F(ShareUITest, TheResultMessageCarriesTheScoreEveryTimeAndTheLink) {
    EXPECT_FALSE(ui->Object().ActiveSelf());
    ui->ShowShareUI(true, "42");
    // Both {N} marks become 42 and {URL} becomes the configured link.
    const std::string expected = "42 lines! Beat 42: " + Config::SHARE_URL;
    EXPECT_EQ(ui->Message(), expected);
    EXPECT_TRUE(wiring.popupCurve->Object().ActiveSelf());

    // Opened again not for a result: the last message stays.
    ui->OnTouchButton("CLOSE");
    // The score 7 must not appear: without a result the message is not rebuilt.
    ui->ShowShareUI(false, "7");
    EXPECT_EQ(ui->Message(), expected);
}

TEST_F(ShareUITest, EachTargetPostsThroughThePluginWithItsArgumentsInOrder) {
    ui->ShowShareUI(true, "42");
    const std::string message = ui->Message();
    const std::string picture = fc::DataDir() + "/" + Config::SCREEN_SHOT_NAME;
    const struct {
        const char* control;
        const char* type;
        std::string image;  // the messenger gets the data folder itself
        const char* event;
    } cases[] = {
        {"FACEBOOK", "0", picture, "result_share_facebook"},
        {"TWITTER", "1", picture, "result_share_twitter"},
        {"TUVIK", "2", fc::DataDir(), "result_share_tuvik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Both records are emptied for each target, so the exact lists below hold one press only.
        fc::JavaBridge::ClearCalls();
        events.clear();
        ui->OnTouchButton(c.control);
        EXPECT_EQ(Posts(),
                  (std::vector<std::vector<std::string>>{
                      {c.type, message, Config::SHARE_URL, c.image, ShareManager::FACEBOOK_ID}}));
        // The plugin object is released after the call.
        EXPECT_EQ(fc::JavaBridge::Calls().back().method, "dispose");
        // Has to come before Played(), which clears the events this reads.
        EXPECT_EQ(Analytics(), std::vector<std::string>{std::string("result_p_share/") + c.event});
        EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
    }
    // The popup stays open after a share.
    EXPECT_TRUE(ui->Object().ActiveSelf());
}

TEST_F(ShareUITest, NotForAResultOrWhenThePluginFailsNothingIsReported) {
    ui->ShowShareUI(false, "42");
    ui->OnTouchButton("TWITTER");
    EXPECT_EQ(Posts().size(), 1u);
    EXPECT_TRUE(Analytics().empty());

    // A copy of the host's class with one method replaced; the rest, such as the release of the
    // object, keeps working.
    fc::JavaClassDef broken = fc::HostJavaClasses().at(fc::JavaBridge::SHARE_PLUGIN_CLASS);
    broken.staticMethods["CallSharePost"] = [](const fc::JavaArgs&) {
        return fc::JavaResult::Fail("java.lang.IllegalStateException");
    };
    fc::JavaBridge::RegisterClass(fc::JavaBridge::SHARE_PLUGIN_CLASS, broken);
    ui->ShowShareUI(true, "42");
    // Cleared after the popup is shown, so the last call checked below belongs to the button
    // press.
    fc::JavaBridge::ClearCalls();
    events.clear();
    ui->OnTouchButton("FACEBOOK");
    EXPECT_TRUE(Analytics().empty());
    EXPECT_EQ(fc::JavaBridge::Calls().back().method, "dispose");  // released all the same
}

TEST_F(ShareUITest, ThePictureIsWrittenOnceAndNeverReplaced) {
    const std::string path = fc::DataDir() + "/" + Config::SCREEN_SHOT_NAME;
    const std::optional<std::string> written = fc::ReadFile(path);
    ASSERT_TRUE(written);
    const std::optional<fc::Picture> decoded = fc::Picture::Decode(*written);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 4);
    EXPECT_EQ(decoded->height, 3);

    // Text that is no picture, so it can be told from the PNG written during set-up.
    ASSERT_TRUE(fc::WriteFileAtomic(path, "kept"));
    ui->SaveImage();
    EXPECT_EQ(fc::ReadFile(path), "kept");
}

// The frame that opens the play scene only reads the file: decoding and encoding it take the
// picture worker some 60 ms.
TEST_F(ShareUITest, AFilePictureIsWrittenFromItsFileWithoutDecodingItOnTheFrameLoop) {
    const std::string path = fc::DataDir() + "/" + Config::SCREEN_SHOT_NAME;
    // The file from set-up has to go first, because an existing one is left as it is.
    ASSERT_TRUE(std::filesystem::remove(path));
    const fc::Picture picture{32, 20, std::vector<uint8_t>(32 * 20 * 4, 90)};
    const std::string source = m_content.Path() + "/share_image.png";
    ASSERT_TRUE(picture.SavePng(source));
    const std::shared_ptr<fc::Texture> texture = fc::Texture::Load(source);
    wiring.screenShotImage->SetSprite(fc::Sprite::FromTexture(texture));

    ui->SaveImage();
    // Checked before waiting for the worker: the call itself must not have pulled the pixels into
    // the texture.
    EXPECT_FALSE(texture->PixelsInMemory());
    fc::PictureJobs::Finish();
    const std::optional<std::string> written = fc::ReadFile(path);
    ASSERT_TRUE(written);
    // PNG is lossless, so the decoded file must equal the source in size and in every byte.
    EXPECT_EQ(fc::Picture::Decode(*written), picture);
    // Drops the cached texture, whose source file lies in this test's temporary folder.
    fc::Texture::ClearCache();
}

TEST_F(ShareUITest, EveryShowingSlidesTheTargetsInFromBelowAndCloseHidesAtOnce) {
    // The second round shows that the row returns to its start after having ended at -10.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        ui->ShowShareUI(true, "1");
        EXPECT_EQ(RowPosition().y, -140.0f);
        // The limit of 30 frames ends the loop if the motion never finishes; the next check then
        // fails instead of the test hanging.
        for (int i = 0; i < 30 && ui->IsMove(); ++i) engine.Step(FRAME);
        EXPECT_FALSE(ui->IsMove());
        EXPECT_FLOAT_EQ(RowPosition().y, -10.0f);
        // No frame runs between the press and the checks, so the hiding cannot wait for a closing
        // motion.
        ui->OnTouchButton("CLOSE");
        EXPECT_FALSE(ui->Object().ActiveSelf());
        EXPECT_FALSE(wiring.popupCurve->Object().ActiveSelf());
    }
}

}  // namespace
