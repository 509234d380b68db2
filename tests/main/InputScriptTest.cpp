/*
 * Checks the text format of input scripts and play records in both directions: ParseInputScript
 * turns lines into events, steps, downloads and tickets, and the line writers turn such values
 * into text that must read back equal. On failure the parsers return nothing and put a message
 * with the line number into the caller's string, which the refusal tables compare. The last test
 * feeds the same text to ParseRecord and ParseInputScript, showing that the limits of a real play
 * bind only the first.
 */
#include "main/InputScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace frostclimb {
namespace {

// The text mixes in a comment, a blank line and a Windows line ending, none of which may become an
// event or stick to a word. Its frames are out of order: "10 back" is the third event written but
// must come out first.
TEST(InputScriptTest, ReadsEveryEventKindInFrameOrder) {
    std::string error;
    auto script = ParseInputScript(
        "# a play\n120 press START\n\n300 tap\r\n10 back\n400 dialog 1\n500 drag 320 900 320.5 300 20\n", error);
    ASSERT_TRUE(script) << error;
    const auto* events = &script->events;
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Back);
    EXPECT_EQ((*events)[1].name, "START");
    EXPECT_EQ((*events)[2].frame, 300);
    EXPECT_EQ((*events)[3].index, 1);
    const ScriptEvent& drag = (*events)[4];
    EXPECT_EQ(drag.kind, ScriptEvent::Kind::Drag);
    EXPECT_EQ(drag.x1, 320.0f);
    EXPECT_EQ(drag.y1, 900.0f);
    EXPECT_EQ(drag.x2, 320.5f);
    EXPECT_EQ(drag.y2, 300.0f);
    // The index field serves two kinds: the button for a dialog, and the number of frames for a
    // drag.
    EXPECT_EQ(drag.index, 20);
}

TEST(InputScriptTest, ReadsARecordsHeaderStepsKeysAndDownloads) {
    fc::HttpClient::Answer page;
    page.frame = 40;
    page.method = "GET";
    page.url = "http://127.0.0.1:1/GameBanner.json";
    page.status = 200;
    // The explicit length keeps the null byte in the middle and takes in the literal's closing
    // one: 8 characters of JSON, the newline, the null, "tail" and the last null make 15. Built
    // from the pointer alone, the body would stop after 9 bytes.
    page.body = std::string("{\"a\": 1}\n\0tail", 15);
    fc::HttpClient::Answer refused = page;
    refused.atStart = true;
    refused.status = 0;
    // No body at all differs from an empty one, and must come back as no value.
    refused.body.reset();
    // The line break would split the record's line in two, so it is written as a space, as the
    // last check of this test shows.
    refused.error = "file address refused: outside\nthe allowed folders";
    const std::string text =
        "version 2\nseed 123456789012\nscreen 1136x640\n7 key enter\n8 key p\n"
        "9 quit\n4 dt 0.02\n3 dt 0x1.47ae14p-6\n4 dt 0.004\n" +
        DownloadLine(page) + "\n" + DownloadLine(refused) + "\n";
    std::string error;
    auto script = ParseInputScript(text, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->version, 2);
    // Too large for 32 bits, so a narrower type on the way would show here.
    EXPECT_EQ(script->seed, 123456789012L);
    EXPECT_EQ(script->screen, std::make_pair(1136, 640));
    // Only the two keys and the quit are events; dt and http lines go into lists of their own.
    ASSERT_EQ(script->events.size(), 3u);
    EXPECT_EQ(script->events[0].kind, ScriptEvent::Kind::Key);
    EXPECT_EQ(script->events[0].name, "enter");
    EXPECT_EQ(script->events[1].name, "p");
    EXPECT_EQ(script->events[2].kind, ScriptEvent::Kind::Quit);
    // Drawn frames in frame order; two of one frame keep the file's order.
    EXPECT_EQ(script->steps,
              (std::vector<std::pair<long, float>>{{3, 0x1.47ae14p-6f}, {4, 0.02f}, {4, 0.004f}}));
    ASSERT_EQ(script->downloads.size(), 2u);
    const auto& a = script->downloads[0];
    EXPECT_EQ(a.frame, 40);
    EXPECT_FALSE(a.atStart);
    EXPECT_EQ(a.url, page.url);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, page.body);  // binary bytes survive
    EXPECT_FALSE(a.error);
    const auto& b = script->downloads[1];
    EXPECT_TRUE(b.atStart);
    EXPECT_FALSE(b.body);
    EXPECT_EQ(b.error, "file address refused: outside the allowed folders");
}

// A ranked play's ticket in both forms, read back as TicketLine writes it.
TEST(InputScriptTest, ATicketLineIsKeptInEitherForm) {
    // The header form stands for the whole record and has neither frame nor seed, read as -1 and
    // no value. The other form starts with its frame and must carry the seed, here 250 and 42.
    const struct {
        const char* text;
        long frame;
        std::optional<long> seed;
    } cases[] = {
        {"version 2\nseed 42\nticket t-9f3a\n10 tap\n", -1, std::nullopt},
        {"seed 1\n250 ticket t-9f3a 42\n10 tap\n", 250, 42},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto script = ParseInputScript(c.text, error);
        ASSERT_TRUE(script) << error;
        ASSERT_EQ(script->tickets.size(), 1u) << c.text;
        const RecordTicket& ticket = script->tickets.front();
        EXPECT_EQ(ticket.id, "t-9f3a");
        EXPECT_EQ(ticket.frame, c.frame);
        EXPECT_EQ(ticket.seed, c.seed);
        ASSERT_EQ(script->events.size(), 1u);  // no event of its own
        const std::string line = TicketLine(ticket);
        // The newline is part of the search, so a written line that lost its seed would not match
        // "250 ticket t-9f3a 42".
        EXPECT_NE(std::string(c.text).find(line + "\n"), std::string::npos) << line;
    }
    // An id is one word on its line, so empty text, spaces and control characters are out, and 201
    // characters are too many.
    EXPECT_FALSE(IsTicketWord(""));
    EXPECT_FALSE(IsTicketWord("a b"));
    EXPECT_FALSE(IsTicketWord("a\x01"));
    EXPECT_FALSE(IsTicketWord(std::string(201, 'a')));
    EXPECT_TRUE(IsTicketWord("42"));
}

// Leaves the four coordinates at their defaults; a drag has to set them afterwards.
ScriptEvent Event(long frame, ScriptEvent::Kind kind, std::string name = "", int index = 0) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.name = std::move(name);
    e.index = index;
    return e;
}

// The recorder writes through these: each line is pinned to the bytes records hold, and reads
// back as what it was written from.
TEST(InputScriptTest, EveryLineWrittenReadsBackAsWritten) {
    using Kind = ScriptEvent::Kind;
    ScriptEvent drag = Event(130, Kind::Drag, "", 20);
    drag.x1 = 320.0f;
    drag.y1 = 1.0f / 3.0f;  // needs all 9 digits to come back as the same float
    drag.x2 = 320.5f;
    drag.y2 = -2.0f;
    // Each frame number must occur once in this table, because the events read back are matched to
    // their case by frame. The table is deliberately not in frame order.
    const struct {
        ScriptEvent event;
        const char* line;
    } cases[] = {
        {Event(30, Kind::Tap), "30 tap"},
        {Event(60, Kind::Press, "START"), "60 press START"},
        {Event(90, Kind::Back), "90 back"},
        {Event(120, Kind::Dialog, "", 1), "120 dialog 1"},
        {drag, "130 drag 320 0.333333343 320.5 -2 20"},
        {Event(95, Kind::Key, "enter"), "95 key enter"},
        {Event(100, Kind::Key, "p"), "100 key p"},
        {Event(400, Kind::Quit), "400 quit"},
    };
    // The header lines come first and the events are appended below, so one parse covers
    // everything the writers produced. The step is written in hexadecimal, which gives back the
    // same float bit for bit.
    std::string text = VersionLine() + "\n" + SeedLine(-5) + "\n" + ScreenLine(1136, 640) + "\n" +
                       StepLine(3, 0x1.47ae14p-6f) + "\n";
    EXPECT_EQ(text, "version 2\nseed -5\nscreen 1136x640\n3 dt 0x1.47ae14p-6\n");
    for (const auto& c : cases) {
        EXPECT_EQ(EventLine(c.event), c.line);
        text += EventLine(c.event) + "\n";
    }
    std::string error;
    const auto script = ParseInputScript(text, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->version, RECORD_VERSION);
    EXPECT_EQ(script->seed, -5);
    EXPECT_EQ(script->screen, std::make_pair(1136, 640));
    EXPECT_EQ(script->steps, (std::vector<std::pair<long, float>>{{3, 0x1.47ae14p-6f}}));
    ASSERT_EQ(script->events.size(), std::size(cases));
    for (const ScriptEvent& e : script->events) {
        // The parser returns events sorted by frame, so position is no guide: the drag of frame
        // 130 stands fifth in the table but comes after the keys of frames 95 and 100 when read.
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& c) { return c.event.frame == e.frame; });
        ASSERT_NE(c, std::end(cases)) << e.frame;
        EXPECT_EQ(e.kind, c->event.kind) << c->line;
        EXPECT_EQ(e.name, c->event.name) << c->line;
        EXPECT_EQ(e.index, c->event.index) << c->line;
        // Exact float equality is intended. For kinds without coordinates it also shows that
        // reading left the defaults alone.
        EXPECT_EQ(std::make_tuple(e.x1, e.y1, e.x2, e.y2),
                  std::make_tuple(c->event.x1, c->event.y1, c->event.x2, c->event.y2))
            << c->line;
    }
    // The key names the player presses are the ones the recorder writes.
    for (const char* name : {"enter", "p"}) {
        ASSERT_TRUE(ScriptKey(name)) << name;
        // Name to key and back must give the same name, or a recorded key could not be replayed.
        EXPECT_EQ(ScriptKeyName(*ScriptKey(name)), name);
    }
    EXPECT_FALSE(ScriptKey("space"));
    EXPECT_FALSE(ScriptKeyName(fc::Key::Back)) << "the back key has a line of its own";
}

TEST(InputScriptTest, BadLinesAreRefusedWithTheirNumber) {
    // Messages are compared whole, so a changed wording has to be changed here too. Several cases
    // put a good line first, to show that the number is that of the offending line and not always
    // 1. Words must be used up entirely: "640x1136junk" and a stray "now" are refused instead of
    // being cut short.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x tap", "line 1: frame must be a count"},
        {"10", "line 1: missing event"},
        {"1 tap\n10 jump", "line 2: unknown event 'jump'"},
        {"10 press", "line 1: press needs a control name"},
        {"10 dialog -1", "line 1: dialog needs a button index"},
        {"10 tap now", "line 1: unexpected 'now'"},
        {"-5 tap", "line 1: frame must be a count"},
        {"10 drag 1 2 3", "line 1: drag needs X1 Y1 X2 Y2 and a frame count"},
        {"10 drag 1 2 3 4 -1", "line 1: drag needs X1 Y1 X2 Y2 and a frame count"},
        {"10 key space", "line 1: key needs enter or p"},
        {"version 99", "line 1: record version 99 is newer than this game's 2"},
        {"version 1",
         "line 1: record version 1 counts drawn frames; this game replays only version 2 "
         "(logic frames of 1/60 s)"},
        {"seed x", "line 1: seed needs a number"},
        {"screen 640", "line 1: screen needs WxH, each 1..16384"},
        {"screen 640x1136junk", "line 1: screen needs WxH, each 1..16384"},
        {"screen 4294967297x640", "line 1: screen needs WxH, each 1..16384"},  // wrapped to 1
        {"screen 640x", "line 1: screen needs WxH, each 1..16384"},
        {"10 dt fast", "line 1: dt needs a time step in seconds"},
        {"10 dt -0.1", "line 1: dt needs a time step in seconds"},
        {"10 http GET 200 poll file:///a b64:!! ok", "line 1: http body must be - or b64:BASE64"},
        {"10 http GET 200 later file:///a - ok",
         "line 1: http needs METHOD STATUS start|poll URL BODY OUTCOME"},
        {"10 http GET 200 poll file:///a -", "line 1: http needs an outcome"},
        {"ticket", "line 1: ticket needs an id"},
        {"ticket a b", "line 1: unexpected 'b'"},
        {"ticket a\nticket b", "line 2: a second ticket"},
        {"5 ticket b 7\nticket a", "line 2: a second ticket"},  // the header's is the first play's
        {"server", "line 1: server needs an address"},
        {"server a\nserver b", "line 2: a second server"},
        {"play\nplay", "line 2: a second play line"},
        {"play now", "line 1: unexpected 'now'"},
        {"5 ticket b", "line 1: ticket needs an id and a seed"},
        {"5 ticket b x", "line 1: ticket needs an id and a seed"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A record holds no more than a real play can: each line past that is named, and a plain script
// is not held to it.
TEST(InputScriptTest, ARecordPastWhatAPlayCanHoldIsRefusedAtItsLine) {
    // Repeats the text as it stands, so the line passed in has to bring its own newline.
    auto lines = [](int n, const std::string& line) {
        std::string out;
        for (int i = 0; i < n; ++i) out += line;
        return out;
    };
    std::string held;  // six touches held from frames 10..15 for 50 frames
    for (int frame = 10; frame < 16; ++frame) held += std::to_string(frame) + " drag 1 1 2 2 50\n";
    const struct {
        std::string lines;
        std::string error;  ///< its start; empty when the record is read
    } cases[] = {
        // On the rendering's edges, the Space key's touch, steps at both ends, the last frame;
        // a quit and the steps are not inputs.
        {"screen 640x1136\n10 drag 0 0 640 1136 30\n11 drag -1 -1 -1 -1 20\n20 dt 0x1.111112p-8\n"
         "30 dt 0x1.555556p-2\n" +
             lines(6, "40 tap\n") + "40 quit\n40 dt 0.02\n215990 drag 1 1 2 2 10\n",
         ""},
        {"216001 tap\n", "line 3: frame 216001 is past the limit of 216000 frames"},
        {"215990 drag 1 1 2 2 11\n", "line 3: the drag is held past the limit of 216000 frames"},
        {"0 drag 0 0 640 1136 999999999\n", "line 3: the drag is held past the limit"},
        {"10 dt 0.004\n", "line 3: dt 0.004"},
        {"10 dt 0.5\n", "line 3: dt 0.5 is outside"},
        {"10 dt 0\n", "line 3: dt 0 is outside"},
        {"10 drag 0 0 641 10 3\n", "line 3: the drag leaves the 640x1136 rendering"},
        {"5 tap\n10 drag 10 -0.5 10 10 3\n", "line 4: the drag leaves the 640x1136 rendering"},
        {"10 drag -1 -1 5 5 3\n", "line 3: the drag leaves"},  // the Space key's never moves
        // A landscape screen plays in its portrait frame, which renders 640x1136; a square
        // screen renders 1136x1136; a record with no screen line has the default's.
        {"screen 1136x640\n10 drag 640 1136 0 0 0\n", ""},
        {"screen 1136x640\n10 drag 0 0 0 1137 0\n", "line 4: the drag leaves the 640x1136 rendering"},
        {"screen 2400x1080\n10 drag 641 10 0 0 0\n", "line 4: the drag leaves the 640x1136 rendering"},
        {"screen 1136x1136\n10 drag 1136 1136 0 0 0\n", ""},
        {"10 drag 700 10 10 10 0\n", "line 3: the drag leaves the 640x1136 rendering"},
        {lines(6, "10 tap\n") + "10 press START\n", "line 9: more than 6 inputs in frame 10"},
        {lines(7, "10 dialog 0\n"), "line 9: more than 6 inputs in frame 10"},
        {held + "66 drag 1 1 2 2 0\n", ""},
        {held + "40 drag 1 1 2 2 0\n", "line 9: more than 6 touches held at once"},
    };
    for (const auto& c : cases) {
        const std::string text = "version " + std::to_string(frostclimb::RECORD_VERSION) + "\nseed 5\n" + c.lines;
        std::string error;
        // An empty expected error means that the record must be read, so one comparison serves
        // both outcomes.
        EXPECT_EQ(ParseRecord(text, RecordBounds{}, error).has_value(), c.error.empty()) << c.lines;
        // Only the start is compared, as long as the expected text; for an accepted record this
        // compares nothing with nothing.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.lines;
        // The same text must pass as a plain script even where it was just refused as a record.
        EXPECT_TRUE(ParseInputScript(text, error)) << c.lines << ": " << error;
    }
}

}  // namespace
}  // namespace frostclimb
