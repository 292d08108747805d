#include "look/MixedTypeface.h"

#include "platform/SystemFontFamilies.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>
#include <optional>

namespace vd
{
namespace
{
    // U+0378 is unassigned: every face answers it with its missing-glyph box.
    constexpr juce::juce_wchar unassignedCharacter = 0x378;
    constexpr juce::juce_wchar latinCapital = 'H', cjkIdeograph = 0x56fd; // 国

    // The outline as it is stored in the font (no hinting, no scaling), as JUCE loads it.
    constexpr FT_Int32 outlineLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;

    /** FreeType's library, shared by the faces opened on it and freed after the last of them.
        Opening and closing faces is serialised: FreeType asks that of a shared library. */
    struct FreeTypeLibrary
    {
        FT_Library library = nullptr;
        juce::CriticalSection lock;

        FreeTypeLibrary()
        {
            if (FT_Init_FreeType (&library) != 0)
                library = nullptr;
        }

        ~FreeTypeLibrary()
        {
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        static std::shared_ptr<FreeTypeLibrary> shared()
        {
            static const auto instance = std::make_shared<FreeTypeLibrary>();
            return instance;
        }
    };

    /** A scalable face with a Unicode character map, shared by the mixed faces that read it. */
    struct OpenFace
    {
        std::shared_ptr<FreeTypeLibrary> library;
        FT_Face face;

        OpenFace (std::shared_ptr<FreeTypeLibrary> l, FT_Face f) : library (std::move (l)), face (f) {}
        OpenFace (const OpenFace&) = delete;
        OpenFace& operator= (const OpenFace&) = delete;

        ~OpenFace()
        {
            const juce::ScopedLock held (library->lock);
            FT_Done_Face (face);
        }
    };

    using OpenFacePtr = std::shared_ptr<OpenFace>;

    /** Takes a face just opened: kept when it is scalable and maps Unicode, else closed. */
    OpenFacePtr keepIfUsable (const std::shared_ptr<FreeTypeLibrary>& library, FT_Face face)
    {
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0)
            return std::make_shared<OpenFace> (library, face);

        FT_Done_Face (face);
        return {};
    }

    bool hasFamilyAndStyle (FT_Face face, const juce::String& family, const juce::String& style)
    {
        return juce::String::fromUTF8 (face->family_name) == family
               && (style.isEmpty() || juce::String::fromUTF8 (face->style_name).equalsIgnoreCase (style));
    }

    /** The installed face of a family and style, tried as JUCE tries them: the style, then
        "Regular", then any style of the family. Faces that fontconfig lists in the style are
        tried first; FreeType's names decide. Called with the library's lock held. */
    OpenFacePtr openInstalled (const std::shared_ptr<FreeTypeLibrary>& library, const juce::String& family, const juce::String& style)
    {
        auto faces = platform::facesOfFamily (family);

        for (const auto& wanted : { style, juce::String ("Regular"), juce::String() })
        {
            std::stable_partition (faces.begin(), faces.end(), [&wanted] (const auto& f) { return f.styles.contains (wanted, true); });

            for (const auto& candidate : faces)
            {
                FT_Face face = nullptr;

                if (FT_New_Face (library->library, candidate.file.toRawUTF8(), candidate.index, &face) != 0)
                    continue;

                if (hasFamilyAndStyle (face, family, wanted))
                    return keepIfUsable (library, face);

                FT_Done_Face (face);
            }
        }

        return {};
    }

    /** The open face of a JUCE typeface: opened on first use, shared while a mixed face reads it. */
    OpenFacePtr openFaceOf (const MixedTypeface::SourceFace& source)
    {
        static std::map<juce::String, std::weak_ptr<OpenFace>> openFaces;

        auto library = FreeTypeLibrary::shared();

        if (library->library == nullptr)
            return {};

        const juce::ScopedLock held (library->lock);
        const auto key = source.data != nullptr ? "memory " + juce::String::toHexString ((juce::pointer_sized_int) source.data)
                                                : source.typeface->getName() + " " + source.typeface->getStyle();

        if (auto kept = openFaces[key].lock())
            return kept;

        OpenFacePtr opened;

        if (source.data == nullptr)
            opened = openInstalled (library, source.typeface->getName(), source.typeface->getStyle());
        else if (FT_Face face = nullptr; FT_New_Memory_Face (library->library, static_cast<const FT_Byte*> (source.data),
                                                             (FT_Long) source.dataSize, 0, &face) == 0)
            opened = keepIfUsable (library, face);

        openFaces[key] = opened;
        return opened;
    }

    struct Glyph
    {
        juce::Path outline;
        float advance = 0.0f;
    };

    /** Builds a JUCE path from a FreeType outline decomposed with a shift of one bit (so that the
        midpoints FreeType adds between two conic control points are exact), in JUCE's units: the
        face's height from descender to ascender is 1, y grows downwards. */
    struct PathBuilder
    {
        juce::Path& path;
        float scale;

        float x (const FT_Vector* v) const { return scale * (float) v->x; }
        float y (const FT_Vector* v) const { return -scale * (float) v->y; }

        static PathBuilder& of (void* user) { return *static_cast<PathBuilder*> (user); }

        static int moveTo (const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.closeSubPath();
            b.path.startNewSubPath (b.x (to), b.y (to));
            return 0;
        }

        static int lineTo (const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.lineTo (b.x (to), b.y (to));
            return 0;
        }

        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.quadraticTo (b.x (control), b.y (control), b.x (to), b.y (to));
            return 0;
        }

        static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            auto& b = of (user);
            b.path.cubicTo (b.x (control1), b.y (control1), b.x (control2), b.y (control2), b.x (to), b.y (to));
            return 0;
        }
    };
}

//==============================================================================
/** One of the two faces: read straight from its font through FreeType when the font is found
    again, else through its JUCE typeface. */
class MixedTypeface::Source
{
public:
    explicit Source (const SourceFace& source) : typeface (source.typeface), open (openFaceOf (source))
    {
        // The same face as JUCE's, or none: JUCE keeps the proportion of ascender to height.
        if (open != nullptr && ascentOf (open->face) != typeface->getAscent())
            open.reset();
    }

    bool readsFontDirectly() const { return open != nullptr; }

    /** True when the face draws the character with a glyph of its own, not its missing-glyph box. */
    bool holds (juce::juce_wchar character)
    {
        if (open != nullptr)
            return FT_Get_Char_Index (open->face, (FT_ULong) character) != 0;

        const auto glyph = glyphThroughTypeface (character).outline;

        if (! missing.has_value())
            missing = glyphThroughTypeface (unassignedCharacter).outline.toString();

        // A face whose missing glyph is blank can only be trusted with blank glyphs for white space.
        if (glyph.isEmpty())
            return missing->isNotEmpty() || juce::CharacterFunctions::isWhitespace (character);

        return glyph.toString() != *missing;
    }

    /** The character's outline and advance in JUCE's units; the face's missing-glyph box for a
        character it lacks. */
    Glyph glyph (juce::juce_wchar character)
    {
        if (open == nullptr)
            return glyphThroughTypeface (character);

        auto* face = open->face;
        Glyph read;

        if (FT_Load_Glyph (face, FT_Get_Char_Index (face, (FT_ULong) character), outlineLoadFlags) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return read;

        const auto unitsToHeight = 1.0f / (float) (face->ascender - face->descender);
        PathBuilder builder { read.outline, 0.5f * unitsToHeight };
        const FT_Outline_Funcs funcs { PathBuilder::moveTo, PathBuilder::lineTo, PathBuilder::conicTo, PathBuilder::cubicTo, 1, 0 };

        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &builder) != 0)
            return {};

        read.outline.closeSubPath();
        read.advance = (float) face->glyph->metrics.horiAdvance * unitsToHeight;
        return read;
    }

private:
    juce::Typeface::Ptr typeface;
    OpenFacePtr open; // null: read through the typeface
    std::optional<juce::String> missing;

    static float ascentOf (FT_Face f)
    {
        return (float) f->ascender / (float) (f->ascender - f->descender);
    }

    Glyph glyphThroughTypeface (juce::juce_wchar character) const
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const auto text = juce::String::charToString (character);
        typeface->getGlyphPositions (text, glyphs, offsets);

        Glyph glyph;

        if (! glyphs.isEmpty())
            typeface->getOutlineForGlyph (glyphs.getFirst(), glyph.outline);

        glyph.advance = typeface->getStringWidth (text);
        return glyph;
    }
};

//==============================================================================
MixedTypeface::MixedTypeface (const juce::String& name, const juce::String& style,
                              const SourceFace& latinFace, const SourceFace& cjkFace, float cjkToCapHeight)
{
    jassert (latinFace.typeface != nullptr);
    latin = std::make_unique<Source> (latinFace);
    setCharacteristics (name, style, latinFace.typeface->getAscent(), L' ');

    if (cjkFace.typeface != nullptr)
    {
        cjk = std::make_unique<Source> (cjkFace);
        const auto ideograph = cjk->glyph (cjkIdeograph).outline.getBounds().getHeight();

        if (ideograph > 0.0f)
            scale = cjkToCapHeight * latin->glyph (latinCapital).outline.getBounds().getHeight() / ideograph;
    }
}

MixedTypeface::~MixedTypeface() = default;

bool MixedTypeface::readsFontsDirectly() const
{
    return latin->readsFontDirectly() && (cjk == nullptr || cjk->readsFontDirectly());
}

bool MixedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const auto fromCjk = cjk != nullptr && ! latin->holds (character) && cjk->holds (character);
    auto glyph = fromCjk ? cjk->glyph (character) : latin->glyph (character);
    const auto glyphScale = fromCjk ? scale : 1.0f;

    glyph.outline.applyTransform (juce::AffineTransform::scale (glyphScale));
    addGlyph (character, glyph.outline, glyphScale * glyph.advance);
    return true;
}
}
