// The play scene: floor, block-line generator, the two-bodied character, camera with the
// scrolling backdrop and snowfall, the controller and the screens' objects.
//
// Geometry (world units = Box2D metres, y up). Gravity 30 (PLAY_GRAVITY), body mass 1, so a
// jump leaves at exactly 15.5 and would rise 15.5^2 / 60 = 4.0 if nothing stopped it.
//   Floor ("GROUND")  top at 0.73 = PLAYER_START_Y - 0.37: the character starts on it.
//   Generator         at y 0.475, so line n's block band (0.51 high, centred on the line's
//                     height) has its top at 0.73 + 2.01 n: the floor is "line 0".
//   Body collider     0.40 x 0.50, offset (0, -0.12): its bottom is the soles, 0.37 below the
//                     body's position (the picture's centre).
//   Camera area       solid, tagged "CAMERA_MOVE", over the line (x 0 to 6.63), 0.2 thick,
//                     its bottom 1.0 above the line's top: the body bumps it with its soles
//                     about 0.5 above the top, stops, falls back and lands. The next line's
//                     band starts 0.3 higher.
//   Score area        trigger over the line, from just above its top up to the camera area:
//                     entered on the way up through the ice.
//   Item              trigger 0.4 x 0.4 centred 0.35 above the line over the ice stretch.
//   Ledges            untagged solid bands beyond the line's ends (x -5 to 0 and 6.63 to 9),
//                     at the blocks' height. The body out of view walks on them at the height
//                     of the one in view, so it comes in where that one leaves and never flies
//                     freely past a line's end into the side of block 0 (a side contact there
//                     would mark the character as grounded, and a body pressed against it
//                     could not walk into the view). No rule reacts to them.
// A climb, in 1/60 s physics steps: the tap's frame sets the speed to 15.5; the head reaches
// the next line's band after 5 steps (0.08 s) and the soles clear it after 10 (0.17 s), 0.3
// walked meanwhile; the bump comes after 13 steps (0.22 s, rising at about 9) and the landing
// 11 steps later: 0.4 s in the air, 1.4 walked. So a tap climbs when the body's centre is
// between 0.0 and 0.75 right of the stretch's left edge: a window of 14 frames (0.23 s),
// measured in PlayFieldTest. The late end is the stretch's right side (1.53 wide, body 0.4,
// 0.3 walked in the band); the early end is the landing, which must reach past the stretch
// onto solid ground. Earlier or later taps hit the underside of the solid part and lose.
// Bottom mark: the bump happens at body local height of about 2.01 n + 0.49 (the Player object
// sits at 1.1), so after the climb the camera stands at 2.01 n + 4.16 and GetBottomY() is
// about 2.01 n + 0.49, 0.6 below the standing body (world 2.01 n + 1.115). A fall back through
// the hole lands 2.01 lower, below the mark (the camera rises the 0.6 needed in 0.12 s).
// The camera starts at (3.2, 5.68): the view spans 0 to 11.36 with the floor near its bottom;
// the first climb asks for 6.165. A line leaves once its pictures (the ground's snow reaches
// 0.355 above its height) are below the view, judged with the camera where the climb starts:
// from line 4 on, each climb recycles the line three below the new one. The one two below still
// shows its snow at the bottom edge then, and the one below stays in view after the climb.
// A wider screen (ScreenRectX above 6.4) widens the view to the right: the camera sits at half
// its width, the backdrop and snowfall stretch to it, and the floor and ledges grow by the extra
// width, as the bodies walk that much further apart (-ScreenRectX + 2 to ScreenRectX + 2). The
// line's own blocks stay 0 to 6.63, so the right ledge shows in view under the ground picture.
#include "content/SceneBuilders.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/GameManager.h"
#include "content/GeneratedAssets.h"
#include "content/PlayScreens.h"
#include "gameplay/BackgroundScroller.h"
#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/Config.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "gameplay/PlayerSpine.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/AnimationCurve.h"
#include "platform/render/Camera.h"
#include "platform/render/FigureAnimation.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "screens/GameBannerPopup.h"

namespace {

constexpr float PLAY_GRAVITY = 30.0f;
constexpr float GENERATOR_Y = 0.475f;
constexpr float FLOOR_TOP = 0.73f;
constexpr float FLOOR_THICKNESS = 1.0f;
// Wide enough for both bodies wherever they walk (-4.4 to 8.4 plus their width; at start the
// second one stands at -6.4) on the design screen.
constexpr float FLOOR_WIDTH = 20.0f;
constexpr float BODY_WIDTH = 0.40f;
constexpr float BODY_HEIGHT = 0.50f;
constexpr float BODY_OFFSET_Y = -0.12f;
constexpr float BLOCK_HALF_HEIGHT = 0.255f;
constexpr float LINE_WIDTH = Config::BLOCK_SIZE * Config::BLOCK_COUNT;
// The bodies walk between -4.4 and 8.4 (plus half their width) on the design screen.
constexpr float LEDGE_LEFT = -5.0f;
constexpr float LEDGE_RIGHT = 9.0f;
constexpr float CAMERA_AREA_BOTTOM = BLOCK_HALF_HEIGHT + 1.0f;
constexpr float CAMERA_AREA_THICKNESS = 0.2f;
constexpr float SCORE_AREA_BOTTOM = BLOCK_HALF_HEIGHT + 0.02f;
constexpr float ITEM_Y = 0.35f;
constexpr float ITEM_SIZE = 0.4f;
constexpr float CAMERA_Z = -10.0f;

// Drawing order of the world, back to front.
enum SortingOrder : int {
    ORDER_BACKGROUND = -100,
    ORDER_SNOW = -50,
    ORDER_FLOOR = 0,
    ORDER_ICE = 10,
    ORDER_GROUND = 20,
    ORDER_ITEM = 30,
    ORDER_EFFECT = 40,
    ORDER_PLAYER = 50,
    ORDER_CLAW = 60,
};

// Width of the view in world units: the screen's width, never below the design width (the
// design screen gives 6.3999996, which would shift everything by a rounding step).
float ViewWidth() {
    return std::max(GameManager::Instance()->ScreenRectX(), Config::SCREEN_RECT_X);
}

// How much wider than the design screen the view is.
float ExtraWidth() { return ViewWidth() - Config::SCREEN_RECT_X; }

// A missing picture leaves a renderer without a sprite: the scene still plays.
std::shared_ptr<fc::Sprite> Picture(const std::string& name, fc::Vec2 pivot = {0.5f, 0.5f}) {
    return fc::Sprite::FromFile(PicturePath(name), pivot);
}

// Frames of `count` cells of w x h, left to right (or top to bottom) from cell (col, row).
std::vector<std::shared_ptr<fc::Sprite>> Frames(const std::shared_ptr<fc::Texture>& sheet, int w,
                                                int h, int row, int count, fc::Vec2 pivot,
                                                bool vertical = false) {
    std::vector<std::shared_ptr<fc::Sprite>> frames;
    if (!sheet) return frames;
    for (int i = 0; i < count; ++i) {
        const fc::PixelRect r =
            vertical ? fc::PixelRect{0, h * i, w, h} : fc::PixelRect{w * i, h * row, w, h};
        if (auto s = fc::Sprite::Create(sheet, r, pivot)) frames.push_back(std::move(s));
    }
    return frames;
}

/// The pictures of the scene, loaded once per build of the scene and shared by the templates.
struct Art {
    std::shared_ptr<fc::Sprite> iceBlock = Picture("block_ice", {0.0f, 0.5f});
    std::shared_ptr<fc::Sprite> item = Picture("ice_pommet");
    std::shared_ptr<fc::Sprite> shard = Picture("particle_ice_shard");
    std::shared_ptr<fc::Sprite> snowflake = Picture("particle_snowflake");
    std::shared_ptr<fc::Sprite> claw = Picture("particle_claw");
    std::shared_ptr<fc::Sprite> floor = Picture("floor", {0.5f, 0.927f});
    std::shared_ptr<fc::Sprite> background = Picture("background");
    std::shared_ptr<fc::Texture> playerSheet = fc::Texture::Load(PicturePath("player"));
    std::shared_ptr<fc::Texture> iceLineSheet = fc::Texture::Load(PicturePath("effect_ice_line"));
    std::shared_ptr<fc::Texture> itemBurstSheet =
        fc::Texture::Load(PicturePath("effect_item_burst"));
    std::vector<std::shared_ptr<fc::Sprite>> groundL, groundR;

    Art() {
        for (int style = 0; style < 7; ++style) {
            groundL.push_back(Picture("ground_L_" + std::to_string(style), {1.0f, 0.493f}));
            groundR.push_back(Picture("ground_R_" + std::to_string(style), {0.0f, 0.493f}));
        }
    }
};

fc::GameObject* Child(fc::GameObject& parent, const std::string& name, fc::Vec3 local = {}) {
    fc::GameObject* o = parent.GetEngine().CreateObject(name, &parent);
    o->SetLocalPosition(local);
    return o;
}

fc::SpriteRenderer* AddSprite(fc::GameObject& o, std::shared_ptr<fc::Sprite> sprite, int order) {
    auto* sr = o.AddComponent<fc::SpriteRenderer>();
    sr->SetSprite(std::move(sprite));
    sr->SetSortingOrder(order);
    return sr;
}

fc::BoxCollider* AddBox(fc::GameObject& o, const std::string& tag, fc::Vec2 size, fc::Vec2 offset,
                        bool trigger) {
    o.SetTag(tag);
    auto* box = o.AddComponent<fc::BoxCollider>();
    box->SetSize(size);
    box->SetOffset(offset);
    box->SetIsTrigger(trigger);
    return box;
}

fc::FigureAnimation* AddEffect(fc::GameObject& o, std::vector<std::shared_ptr<fc::Sprite>> frames,
                               float fps, int order) {
    AddSprite(o, nullptr, order);
    auto* fig = o.AddComponent<fc::FigureAnimation>();
    fig->AddAnimation("animation", std::move(frames), fps);
    return fig;
}

fc::Template BlockTemplate(std::shared_ptr<const Art> art) {
    return [art](fc::GameObject& o) {
        o.SetName("Block");
        fc::GameObject* image = Child(o, "Image");
        AddSprite(*image, art->iceBlock, ORDER_ICE);
        fc::BoxCollider* box = AddBox(o, "BLOCK", {Config::BLOCK_SIZE, 2.0f * BLOCK_HALF_HEIGHT},
                                      {Config::BLOCK_SIZE * 0.5f, 0.0f}, true);
        fc::GameObject* burst = Child(o, "CrashParticle", {Config::BLOCK_SIZE * 0.5f, 0.0f, 0.0f});
        auto* particle = burst->AddComponent<fc::ParticleSystem>();
        fc::ParticleSettings& s = particle->Settings();
        s.duration = 0.5f;
        s.burstCount = 7;
        s.startLifetime = 0.55f;
        s.startSpeedMin = 1.5f;
        s.startSpeedMax = 3.2f;
        s.startSize = 0.16f;
        s.endSizeFactor = 0.5f;
        s.gravity = 9.0f;
        s.sortingOrder = ORDER_EFFECT;
        s.sprite = art->shard;
        o.AddComponent<Block>()->Wire({image, box, particle});
    };
}

fc::Template LineTemplate(std::shared_ptr<const Art> art) {
    fc::Template blockPf = BlockTemplate(art);
    const float ledgeLeft = LEDGE_LEFT - ExtraWidth();
    const float ledgeRight = LEDGE_RIGHT + ExtraWidth();
    return [art, blockPf, ledgeLeft, ledgeRight](fc::GameObject& o) {
        o.SetName("BlockLine");
        BlockLine::Wiring w;
        w.blockPf = blockPf;
        for (int i = 0; i < 2; ++i) {
            fc::GameObject* piece = Child(o, i == 0 ? "GroundL" : "GroundR");
            w.groundTr[static_cast<size_t>(i)] = piece;
            w.groundSr[static_cast<size_t>(i)] = AddSprite(*piece, nullptr, ORDER_GROUND);
        }
        // Untagged ledges beyond the line's ends carry the body out of view at the line's
        // height, so that it walks in again where the leaving body is and never flies past a
        // line's end block into its side (no rule reacts to them).
        for (const auto& [name, x0, x1] : {std::tuple{"LedgeL", ledgeLeft, 0.0f},
                                           std::tuple{"LedgeR", LINE_WIDTH, ledgeRight}}) {
            fc::GameObject* ledge = Child(o, name);
            ledge->AddComponent<fc::BoxCollider>()->SetSize({x1 - x0, 2.0f * BLOCK_HALF_HEIGHT});
            ledge->GetComponent<fc::BoxCollider>()->SetOffset({(x0 + x1) * 0.5f, 0.0f});
        }
        fc::GameObject* cameraMove = Child(o, "CameraMove");
        w.cameraMoveBox =
            AddBox(*cameraMove, "CAMERA_MOVE", {LINE_WIDTH, CAMERA_AREA_THICKNESS},
                   {LINE_WIDTH * 0.5f, CAMERA_AREA_BOTTOM + CAMERA_AREA_THICKNESS * 0.5f}, false);
        fc::GameObject* score = Child(o, "ScoreBox");
        const float scoreHeight = CAMERA_AREA_BOTTOM - SCORE_AREA_BOTTOM;
        w.scoreBox = AddBox(*score, "SCORE_BOX", {LINE_WIDTH, scoreHeight},
                            {LINE_WIDTH * 0.5f, SCORE_AREA_BOTTOM + scoreHeight * 0.5f}, true);
        fc::GameObject* item = Child(o, "IcePommet", {0.0f, ITEM_Y, 0.0f});
        AddSprite(*item, art->item, ORDER_ITEM);
        AddBox(*item, "ICE_POMMET", {ITEM_SIZE, ITEM_SIZE}, {}, true);
        w.icePommetTr = item;
        fc::GameObject* plus = Child(o, "IcePlusEffect", {0.0f, ITEM_Y, 0.0f});
        w.icePlusSpine = AddEffect(*plus, Frames(art->itemBurstSheet, 128, 128, 0, 8, {0.5f, 0.5f}),
                                   24.0f, ORDER_EFFECT);
        fc::GameObject* iceFx = Child(o, "IceEffect");
        w.iceEffectSpine =
            AddEffect(*iceFx, Frames(art->iceLineSheet, 680, 96, 0, 8, {0.0f, 0.5f}, true), 20.0f,
                      ORDER_EFFECT);
        o.AddComponent<BlockLine>()->Wire(w);
    };
}

Player* BuildPlayer(fc::Scene& scene, const Art& art) {
    fc::GameObject* root = scene.CreateObject("Player");
    root->SetLocalPosition({0.0f, Config::PLAYER_START_Y, 0.0f});
    auto* player = root->AddComponent<Player>();

    const auto walk = Frames(art.playerSheet, 80, 80, 0, 8, {0.5f, 0.5f});
    const auto jump = Frames(art.playerSheet, 80, 80, 1, 4, {0.5f, 0.5f});
    const auto dead = Frames(art.playerSheet, 80, 80, 2, 4, {0.5f, 0.5f});

    std::array<fc::GameObject*, 2> bodies{};
    std::array<fc::RigidBody*, 2> rbs{};
    std::array<PlayerSpine*, 2> spines{};
    std::array<PlayerSpine::Wiring, 2> wirings{};
    for (size_t i = 0; i < 2; ++i) {
        fc::GameObject* body = scene.CreateObject(i == 0 ? "PlayerSpine0" : "PlayerSpine1", root);
        body->SetTag("Player");
        body->SetLocalPosition({i == 0 ? 0.0f : -Config::SCREEN_RECT_X, 0.0f, 0.0f});
        auto* rb = body->AddComponent<fc::RigidBody>();
        rb->SetMass(1.0f);
        rb->SetFixedRotation(true);
        auto* box = body->AddComponent<fc::BoxCollider>();
        box->SetSize({BODY_WIDTH, BODY_HEIGHT});
        box->SetOffset({0.0f, BODY_OFFSET_Y});
        AddSprite(*body, walk.empty() ? nullptr : walk.front(), ORDER_PLAYER);
        auto* figure = body->AddComponent<fc::FigureAnimation>();
        figure->AddAnimation("walk", walk, 14.0f);
        figure->AddAnimation("jump", jump, 12.0f);
        figure->AddAnimation("dead", dead, 10.0f);
        fc::GameObject* clawObj = scene.CreateObject("Claw", body);
        clawObj->SetLocalPosition({0.0f, -0.3f, 0.0f});
        auto* claw = clawObj->AddComponent<fc::ParticleSystem>();
        fc::ParticleSettings& s = claw->Settings();
        s.duration = 0.3f;
        s.burstCount = 6;
        s.startLifetime = 0.35f;
        s.startSpeedMin = 0.8f;
        s.startSpeedMax = 1.8f;
        s.startSize = 0.18f;
        s.endSizeFactor = 0.3f;
        s.directionDegrees = -90.0f;
        s.spreadDegrees = 140.0f;
        s.sortingOrder = ORDER_CLAW;
        s.sprite = art.claw;
        spines[i] = body->AddComponent<PlayerSpine>();
        bodies[i] = body;
        rbs[i] = rb;
        wirings[i] = {nullptr, nullptr, claw, figure, rb, box};
    }
    // Each body refers to the other.
    for (size_t i = 0; i < 2; ++i) {
        wirings[i].anotherPlayerTr = bodies[1 - i];
        wirings[i].anotherPlayerRb = rbs[1 - i];
        spines[i]->Wire(wirings[i]);
    }
    player->Wire({spines});
    return player;
}

PlayCamera* BuildCamera(fc::Scene& scene, const Art& art, fc::ParticleSystem*& snow) {
    fc::GameObject* camObj = scene.CreateObject("PlayCamera");
    camObj->SetTag("MainCamera");
    const float viewWidth = ViewWidth();
    camObj->SetLocalPosition({viewWidth * 0.5f, Config::SCREEN_HARF_RECT_Y, CAMERA_Z});
    auto* camera = camObj->AddComponent<fc::Camera>();
    camera->SetHalfHeight(Config::SCREEN_HARF_RECT_Y);
    camera->SetBackgroundColor({0.04f, 0.09f, 0.2f, 1.0f});

    // The backdrop rides with the camera; only its texture scrolls.
    fc::GameObject* bg = scene.CreateObject("Background", camObj);
    bg->SetLocalPosition({0.0f, 0.0f, 20.0f});
    // The picture is made for the design width; a wider view stretches it sideways.
    bg->SetLocalScale({viewWidth / Config::SCREEN_RECT_X, 1.0f, 1.0f});
    auto* bgRenderer = AddSprite(*bg, art.background, ORDER_BACKGROUND);
    bgRenderer->SetSharedMaterial(fc::Material::Create());
    auto* scroller = bg->AddComponent<BackgroundScroller>();

    fc::GameObject* snowObj = scene.CreateObject("Snow", camObj);
    snowObj->SetLocalPosition({0.0f, Config::SCREEN_HARF_RECT_Y + 0.3f, 10.0f});
    snow = snowObj->AddComponent<fc::ParticleSystem>();
    fc::ParticleSettings& s = snow->Settings();
    s.looping = true;
    s.playOnAwake = true;
    s.duration = 5.0f;
    s.burstCount = 0;
    s.rateOverTime = 9.0f;
    s.startLifetime = 13.0f;
    s.startSpeedMin = 0.5f;
    s.startSpeedMax = 1.1f;
    s.startSize = 0.12f;
    s.directionDegrees = -90.0f;
    s.spreadDegrees = 40.0f;
    s.shapeRadius = viewWidth * 0.5f + 0.3f;
    s.fadeOut = false;
    s.sortingOrder = ORDER_SNOW;
    s.sprite = art.snowflake;

    auto* playCamera = camObj->AddComponent<PlayCamera>();
    playCamera->Wire({camera, fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f), scroller});
    return playCamera;
}

fc::GameObject* UiObject(fc::Scene& scene, fc::GameObject* parent, const std::string& name) {
    fc::GameObject* o = scene.CreateObject(name, parent);
    auto* rt = o->AddComponent<fc::RectTransform>();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    return o;
}

}  // namespace

void BuildPlayScene(fc::Scene& scene) {
    scene.GetEngine().Physics().SetGravity({0.0f, -PLAY_GRAVITY});
    auto art = std::make_shared<const Art>();

    fc::GameObject* controllerObj = scene.CreateObject("PlayScene");
    auto* controller = controllerObj->AddComponent<PlayScene>();

    fc::GameObject* floor = scene.CreateObject("Floor");
    // Centred on the view; it reaches 1.5 view widths to each side, and so grows by three times
    // the extra width.
    floor->SetLocalPosition({ViewWidth() * 0.5f, FLOOR_TOP, 0.0f});
    AddBox(*floor, "GROUND", {FLOOR_WIDTH + 3.0f * ExtraWidth(), FLOOR_THICKNESS},
           {0.0f, -FLOOR_THICKNESS * 0.5f}, false);
    for (float dx : {-Config::SCREEN_RECT_X, 0.0f, Config::SCREEN_RECT_X}) {
        fc::GameObject* tile = scene.CreateObject("FloorPicture", floor);
        tile->SetLocalPosition({dx, 0.0f, 0.0f});
        AddSprite(*tile, art->floor, ORDER_FLOOR);
    }

    fc::ParticleSystem* snow = nullptr;
    PlayCamera* playCamera = BuildCamera(scene, *art, snow);

    fc::GameObject* makerObj = scene.CreateObject("BlockLineMaker");
    makerObj->SetLocalPosition({0.0f, GENERATOR_Y, 0.0f});
    auto* maker = makerObj->AddComponent<BlockLineMaker>();
    maker->Wire({LineTemplate(art), art->groundL, art->groundR, snow});

    Player* player = BuildPlayer(scene, *art);

    fc::GameObject* ui = scene.CreateObject("PlayUI");
    ui->AddComponent<fc::Canvas>()->SetSortingOrder(10);
    const PlayScreens screens = BuildPlayScreens(*ui);
    fc::GameObject* loading = UiObject(scene, ui, "LoadingUI");
    {
        auto* rt = loading->GetComponent<fc::RectTransform>();
        rt->SetAnchor({0.5f, 0.5f});
        rt->SetSizeDelta({64.0f, 64.0f});
        auto* spinner = loading->AddComponent<fc::Image>();
        const auto frames =
            Frames(fc::Texture::Load(PicturePath("loading")), 64, 64, 0, 1, {0.5f, 0.5f});
        if (!frames.empty()) spinner->SetSprite(frames.front());
        spinner->SetRaycastTarget(false);
    }
    loading->SetActive(false);

    PlayScene::Wiring wiring;
    wiring.player = player;
    wiring.homePanel = screens.homePanel;
    wiring.playPanel = screens.playPanel;
    wiring.gameOverUI = screens.gameOverUI;
    wiring.playCamera = playCamera;
    wiring.loadingUIObj = loading;
    wiring.gameBannerPopup = screens.gameBannerPopup;
    wiring.blockLineMaker = maker;
    controller->Wire(wiring);
}
