/*
 * Builds the JSON by recursion: DumpUi starts one tree per root canvas, and Node writes an object
 * and then calls itself for the children, handing each the frame worked out from its parent's. No
 * layout is stored between calls, so the rectangles reflect the tree as it stands at the moment of
 * the dump.
 */
#include "platform/ui/UiDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace fc {
namespace {

std::string Hex(Color c) {
    auto byte = [](float v) {
        // Clamping keeps each channel to two digits, so eight and the terminator fill the buffer
        // exactly. 0.5 becomes 127.5, rounds to 128 and prints as 80.
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

// Render pixels to a hundredth: layout arithmetic in floats leaves noise like 219.99998.
double Pixels(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

nlohmann::json Node(const Canvas& canvas, const GameObject& o, const UiFrame& frame) {
    const Rect r = RectTransform::CanvasToScreen(canvas, frame.CanvasRect());
    nlohmann::json j = {{"name", o.Name()},
                        {"active", o.ActiveSelf()},
                        {"rect", {Pixels(r.x), Pixels(r.y), Pixels(r.width), Pixels(r.height)}}};
    // One flag serves all the components looked at: a disabled Button marks the node even when its
    // Image is enabled.
    bool disabled = false;
    // Text goes before Image because both write "color"; an object with both is listed by its Text
    // alone.
    if (const auto* text = o.GetComponent<Text>()) {
        j["text"] = text->GetText();
        j["color"] = Hex(text->Color());
        disabled = disabled || !text->Enabled();
    } else if (const auto* image = o.GetComponent<Image>()) {
        j["color"] = Hex(image->Color());
        if (image->Sprite()) j["sprite"] = image->Sprite()->Name();
        disabled = disabled || !image->Enabled();
    }
    if (const auto* button = o.GetComponent<Button>()) {
        j["button"] = button->ControlName();
        disabled = disabled || !button->Enabled();
    }
    if (disabled) j["enabled"] = false;
    nlohmann::json children = nlohmann::json::array();
    // The test comes after the node's own fields, so an inactive object still appears, with an
    // empty "children" array.
    if (o.ActiveSelf())
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            const GameObject& child = *o.Child(i);
            children.push_back(Node(canvas, child, RectTransform::ChildFrame(frame, child)));
        }
    j["children"] = std::move(children);
    return j;
}

}  // namespace

nlohmann::json DumpUi(const Engine& engine) {
    nlohmann::json roots = nlohmann::json::array();
    for (const Canvas* canvas : Canvas::RootCanvases(engine))
        roots.push_back(Node(*canvas, canvas->Object(), RectTransform::CanvasFrame(*canvas)));
    return {{"screen", {Canvas::TargetWidth(), Canvas::TargetHeight()}},
            {"children", std::move(roots)}};
}

}  // namespace fc
