#include "platform/render/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/text/Bidi.h"
#include "platform/text/LineBreak.h"

namespace fc {
namespace {

constexpr int MIN_PIXEL_SIZE = 1;
constexpr int MAX_PIXEL_SIZE = 512;
constexpr int MAX_PICTURE_SIDE = 8192;

// The order is the order of preference in FaceFor, and the values index the setter's path and font
// arrays.
enum FontFace { PRIMARY = 0, FALLBACK = 1, HANGUL = 2, FACE_COUNT = 3 };

struct Glyph {
    char32_t code;
    int face;
    int level = 0;  // bidirectional embedding level: odd is right to left
};

// Glyphs of one face and one direction, shaped together.
struct Run {
    int face;
    int level;
    std::string text;
    bool hebrew = false;  // else a right-to-left run is Arabic
};
using Line = std::vector<Glyph>;

bool EnsureTtf() {
    // TTF_Init counts its calls; initialising only when needed keeps it balanced with the single
    // TTF_Quit in the font cache's destructor.
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "text: font library failed: %s\n", TTF_GetError());
        return false;
    }
    return true;
}

// Fonts stay open for the run (a game uses a handful of sizes) and close at exit.
class FontCache final {
public:
    // Fonts must be closed before the library that owns their data shuts down.
    ~FontCache() {
        for (auto& [key, font] : m_fonts)
            if (font) TTF_CloseFont(font);
        if (TTF_WasInit() > 0) TTF_Quit();
    }
    TTF_Font* Open(const char* path, int size) {
        auto key = std::make_pair(std::string(path), size);
        if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(path, size);
        if (!font) std::fprintf(stderr, "text: cannot open font %s: %s\n", path, TTF_GetError());
        m_fonts.emplace(key, font);  // a failure is remembered too, so it is reported once
        return font;
    }

private:
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
};

TTF_Font* OpenFont(const char* path, int size) {
    static FontCache cache;
    return cache.Open(path, size);
}

// Expects a valid code point, which DecodeUtf8 guarantees here. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Faces are opened when a glyph first needs them: Latin text never opens the large CJK faces.
class Setter {
public:
    // The paths are kept as pointers and must outlive the setter; Render passes string constants.
    Setter(const char* primary, const char* fallback, const char* hangul, int size)
        : m_paths{primary, fallback, hangul}, m_size(size) {}

    // The first face that has the glyph; none has it: the first face there is (its box).
    int FaceFor(char32_t c) const {
        // Font opens a face as the loop reaches it, so a glyph found in the first face leaves the
        // later ones untouched.
        for (int face = 0; face < FACE_COUNT; ++face)
            if (Font(face) && TTF_GlyphIsProvided32(Font(face), c)) return face;
        for (int face = 0; face < FACE_COUNT; ++face)
            if (Font(face)) return face;
        return PRIMARY;
    }
    TTF_Font* Font(int face) const {
        // The flag is separate from the pointer so that a face that failed to open, which stays
        // null, is not asked for again.
        if (!m_opened[face]) {
            m_fonts[face] = OpenFont(m_paths[face], m_size);
            m_opened[face] = true;
        }
        return m_fonts[face];
    }
    // Stops at the first face that opens. Once this holds, FaceFor returns only faces with an open
    // font, so later code uses Font(face) without a null check.
    bool AnyFont() const { return Font(PRIMARY) || Font(FALLBACK) || Font(HANGUL); }

    // Width of a glyph sequence: runs measured whole so kerning and joining apply.
    int Measure(const Glyph* begin, const Glyph* end) const {
        int width = 0;
        for (const Run& run : Runs(begin, end)) width += Width(run);
        return width;
    }
    int Measure(const Line& line) const { return Measure(line.data(), line.data() + line.size()); }

    // The font of a run, told the run's direction and script: HarfBuzz inside the font library
    // then joins Arabic letters and lays right-to-left runs out from the right.
    TTF_Font* Shaping(const Run& run) const {
        TTF_Font* font = Font(run.face);
        const bool rtl = run.level % 2 == 1;
        TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        TTF_SetFontScriptName(font, rtl ? (run.hebrew ? "Hebr" : "Arab") : "Zzzz");
        return font;
    }
    int Width(const Run& run) const {
        int w = 0, h = 0;
        return TTF_SizeUTF8(Shaping(run), run.text.c_str(), &w, &h) == 0 ? w : 0;
    }

    // Runs in logical order: a new one wherever the face or the level changes.
    static std::vector<Run> Runs(const Glyph* begin, const Glyph* end) {
        std::vector<Run> runs;
        for (const Glyph* g = begin; g != end; ++g) {
            if (runs.empty() || runs.back().face != g->face || runs.back().level != g->level)
                runs.push_back(Run{g->face, g->level, {}});
            AppendUtf8(runs.back().text, g->code);
            const char32_t c = g->code;
            if ((c >= 0x0590 && c < 0x0600) || (c >= 0xFB1D && c < 0xFB50))
                runs.back().hebrew = true;
        }
        return runs;
    }

private:
    const char* m_paths[FACE_COUNT];
    int m_size;
    mutable TTF_Font* m_fonts[FACE_COUNT] = {nullptr, nullptr, nullptr};
    mutable bool m_opened[FACE_COUNT] = {false, false, false};
};

// Each paragraph broken by the one line breaker every text goes through, measured in the faces
// its glyphs are set in.
std::vector<Line> BreakLines(const Setter& setter, const std::u32string& text, int wrapWidth) {
    std::vector<Line> lines;
    std::u32string codes;
    Line paragraph;
    auto flushParagraph = [&] {
        const std::vector<int> levels = BidiLevels(codes);
        for (size_t i = 0; i < paragraph.size(); ++i) paragraph[i].level = levels[i];
        const auto measure = [&](size_t begin, size_t end) {
            return setter.Measure(paragraph.data() + begin, paragraph.data() + end);
        };
        for (const auto& [begin, end] : BreakParagraph(codes, wrapWidth, measure))
            lines.emplace_back(paragraph.begin() + begin, paragraph.begin() + end);
        codes.clear();
        paragraph.clear();
    };
    for (char32_t c : text) {
        if (c == U'\n') {
            flushParagraph();
            continue;
        }
        if (c == U'\r') continue;
        if (c == U'\t') c = U' ';
        if (c < 0x20 || c == 0x7F) continue;
        codes.push_back(c);
        paragraph.push_back(Glyph{c, setter.FaceFor(c)});
    }
    flushParagraph();
    return lines;
}

// Glyph coverage of one run, merged into the picture by keeping the larger alpha, so runs
// that overlap by a pixel do not darken each other's edges.
void StampRun(Picture& picture, TTF_Font* font, const std::string& text, int x, int y) {
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    if (!rendered) return;
    // RGBA32 means the byte order R, G, B, A on any machine, so alpha is the fourth byte below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return;
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int row = 0; row < rgba->h; ++row) {
        const int py = y + row;
        // Clips to the picture: a line wider or lower than the size limit starts or ends outside
        // it.
        if (py < 0 || py >= picture.height) continue;
        for (int col = 0; col < rgba->w; ++col) {
            const int px = x + col;
            if (px < 0 || px >= picture.width) continue;
            // Rows are stepped by pitch, which may be larger than four times the width.
            const std::uint8_t a = pixels[row * rgba->pitch + col * 4 + 3];
            std::uint8_t& dst =
                picture.rgba[(static_cast<size_t>(py) * picture.width + px) * 4 + 3];
            dst = std::max(dst, a);
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

}  // namespace

std::optional<Picture> TextRasterizer::Render(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty() || !EnsureTtf()) return std::nullopt;
    const int size = std::clamp(style.pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    const Setter setter(style.bold ? LATIN_BOLD_FONT : LATIN_FONT, FALLBACK_FONT,
                        style.bold ? HANGUL_BOLD_FONT : HANGUL_FONT, size);
    if (!setter.AnyFont()) return std::nullopt;
    const std::vector<Line> lines = BreakLines(setter, CodePointsOf(utf8), style.wrapWidth);

    bool usesFace[FACE_COUNT] = {false, false, false};
    bool anyInk = false;
    for (const Line& line : lines)
        for (const Glyph& g : line) {
            usesFace[g.face] = true;
            anyInk = anyInk || g.code != U' ';
        }
    if (!anyInk) return std::nullopt;

    // One baseline for both faces: the taller ascent and line height of the faces in use.
    int ascent = 0, height = 0, skip = 0;
    for (int face = 0; face < FACE_COUNT; ++face) {
        if (!usesFace[face]) continue;
        ascent = std::max(ascent, TTF_FontAscent(setter.Font(face)));
        height = std::max(height, TTF_FontHeight(setter.Font(face)));
        skip = std::max(skip, TTF_FontLineSkip(setter.Font(face)));
    }
    const int advance = std::max(1, static_cast<int>(std::lround(skip * style.lineSpacing)));

    std::vector<int> widths;
    int width = 1;
    for (const Line& line : lines) {
        widths.push_back(setter.Measure(line));
        width = std::max(width, widths.back());
    }
    const int total = advance * static_cast<int>(lines.size() - 1) + height;
    Picture picture;
    picture.width = std::min(width, MAX_PICTURE_SIDE);
    picture.height = std::clamp(total, 1, MAX_PICTURE_SIDE);
    picture.rgba.assign(static_cast<size_t>(picture.width) * picture.height * 4, 255);
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0;

    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        int x = 0;
        if (style.align == HorizontalAlign::Center) x = (picture.width - widths[n]) / 2;
        if (style.align == HorizontalAlign::Right) x = picture.width - widths[n];
        const int top = advance * static_cast<int>(n);
        const std::vector<Run> runs = Setter::Runs(line.data(), line.data() + line.size());
        std::vector<int> levels;
        for (const Run& run : runs) levels.push_back(run.level);
        for (size_t r : VisualOrder(levels)) {
            TTF_Font* font = setter.Shaping(runs[r]);
            StampRun(picture, font, runs[r].text, x, top + ascent - TTF_FontAscent(font));
            x += setter.Width(runs[r]);
        }
    }
    return picture;
}

// The extra half pixel holds the soft edge: radius 2 gives ceil(2.5) = 3. The negated test also
// turns NaN into 0.
int TextRasterizer::Pad(float radius) {
    if (!(radius > 0.0f)) return 0;
    return static_cast<int>(std::ceil(std::min(radius, MAX_OUTLINE_PIXELS) + 0.5f));
}

std::optional<Picture> TextRasterizer::Outline(const Picture& glyphs, float radius) {
    if (!(radius > 0.0f) || !glyphs.IsValid()) return std::nullopt;
    radius = std::min(radius, MAX_OUTLINE_PIXELS);
    const int pad = Pad(radius);
    // The pen: every offset within radius + 0.5 with the share of its pixel the disc covers,
    // so the outer edge is as smooth as the glyphs' own at any width.
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> pen;
    for (int dy = -pad; dy <= pad; ++dy)
        for (int dx = -pad; dx <= pad; ++dx) {
            // Full weight up to radius - 0.5, then a linear fall to zero at radius + 0.5. With
            // radius 2, an offset of 1 weighs 1, 2 weighs 0.5 and 3 is left out.
            const float w = std::clamp(radius + 0.5f - std::hypot(static_cast<float>(dx),
                                                                   static_cast<float>(dy)),
                                       0.0f, 1.0f);
            if (w > 0.0f) pen.push_back({dx, dy, w});
        }
    Picture out;
    out.width = glyphs.width + 2 * pad;
    out.height = glyphs.height + 2 * pad;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    std::vector<std::uint8_t> alpha(static_cast<size_t>(out.width) * out.height, 0);
    // Spread from inked pixels only: most of a text picture is empty.
    for (int y = 0; y < glyphs.height; ++y)
        for (int x = 0; x < glyphs.width; ++x) {
            const std::uint8_t a = glyphs.rgba[(static_cast<size_t>(y) * glyphs.width + x) * 4 + 3];
            if (a == 0) continue;
            for (const Tap& t : pen) {
                // The pen reaches at most pad pixels each way, so these indexes stay inside the
                // enlarged picture without a check.
                const int ox = x + pad + t.dx, oy = y + pad + t.dy;
                std::uint8_t& dst = alpha[static_cast<size_t>(oy) * out.width + ox];
                const auto v = static_cast<std::uint8_t>(std::lround(a * t.weight));
                // The maximum, not a sum, keeps overlapping pen prints from building up past the
                // glyph's own coverage.
                dst = std::max(dst, v);
            }
        }
    for (size_t i = 0; i < alpha.size(); ++i) out.rgba[i * 4 + 3] = alpha[i];
    return out;
}

}  // namespace fc
