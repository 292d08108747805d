/*
 * Draws a running job's progress into the CONTENTS panel, in two passes that split what stands
 * still from what moves. The still pass draws the percentage, the stage row, the labels and the
 * empty wells, and returns the area left for the elapsed time. The moving pass takes that area and
 * draws the time, the pulsing stage, the meters' bars and the progress fill on top, so it has to
 * come second. Both work out the same layout from the panel's area, which keeps them aligned
 * without shared state. The stage's index decides which dot is current and how full the meters
 * are.
 */
#include "pages/MakeProgressView.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "pages/MakePanel.h"

#include <array>
#include <cmath>

namespace
{
const juce::Colour textColour (0xfff2ede6), dimText (0x8cf2ede6), faintText (0x47f2ede6);
const juce::Colour orange (0xffff9e33), teal (0xff4ddbcc);

struct StemMeter
{
    const char* label;
    juce::uint32 colour;
};

// The loops below and the layout's array count on exactly four entries. An entry's position also
// shifts its wave in drawStemMeterMoving.
const StemMeter stemMeters[] = { { "DRUMS", 0xffff5c75 }, { "BASS", 0xff4ddbcc }, { "MUSIC", 0xff6cb8ff }, { "VOCALS", 0xffff7ad9 } };

void drawPercentRow (juce::Graphics& g, const JobStatus& job, juce::Rectangle<int> row)
{
    const auto x0 = row.getX(), y0 = row.getY(), wi = row.getWidth(), hp = row.getHeight();
    const auto number = juce::String ((int) std::nearbyint (job.percent));
    const auto bigFont = vd::displayFont (72.0f);
    const auto tw = (int) std::ceil (bigFont.getStringWidthFloat (number));
    // The number's column is the digits plus 60 px for the percent sign, limited to the row. With
    // digits 80 px wide in a row of 600, the column is 140 and the text beside it starts at 156
    // and is 444 wide.
    const auto nb = juce::jmin (wi, tw + 60);
    const auto textX = x0 + nb + juce::jmin (wi - nb, 16);
    const auto textW = x0 + wi - textX;

    g.setFont (bigFont);
    g.setGradientFill (vd::wordmarkGradient (juce::Rectangle<int> (x0, y0, tw, hp).toFloat()));
    g.drawText (number, x0, y0, nb, hp, juce::Justification::centredLeft, true);

    g.setFont (vd::displayFont (28.0f));
    g.setColour (orange);
    g.drawText ("%", x0 + tw + 4, y0 + 8, juce::jmax (0, nb - tw - 4), juce::jmax (0, hp - 8), juce::Justification::centredLeft, true);

    g.setFont (vd::capsFont (13.0f));
    g.setColour (textColour);
    g.drawText (vd::upperText (vd::jobStatusText (job)), textX, y0 + 14, textW, juce::jmax (0, hp / 2 - 14),
                juce::Justification::bottomLeft, true);

    // job.track counts from 0. A job that has no track count yet reads "TRACK 1 / 1", and an index
    // that has reached the count, such as 3 of 3, still reads 3 / 3 rather than 4 / 3.
    const auto total = juce::jmax (1, job.tracks);
    auto trackLine = vd::tr ("TRACK %1 / %2", { juce::String (juce::jmin (total, job.track + 1)), juce::String (total) });

    if (job.name.isNotEmpty())
        trackLine << juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "))
                  << juce::File::createFileWithoutCheckingPath (job.name).getFileNameWithoutExtension();

    g.setFont (vd::font (13.0f));
    g.setColour (dimText);
    g.drawText (trackLine, textX, y0 + hp / 2 + 4, textW, juce::jmax (0, hp - hp / 2 - 4), juce::Justification::topLeft, true);
}

/** The stage row's geometry: its dot line and the pitch of its dots. */
struct StageRow
{
    float x0, yd, pitch;

    explicit StageRow (juce::Rectangle<int> row)
        : x0 ((float) row.getX()), yd ((float) row.getY() + 12.0f), pitch ((float) (row.getWidth() - 40) / 7.0f) {}

    juce::Point<float> dot (int j) const { return { x0 + 20.0f + (float) j * pitch, yd }; }
};

// Draws the dots before and after the current one and leaves the current one to drawCurrentStage.
// An unknown stage, -1, shows eight hollow dots and no lit line.
void drawStageRowStill (juce::Graphics& g, int stage, const StageRow& row)
{
    const auto p = row.pitch;

    for (int j = 0; j < 7; ++j)
    {
        g.setColour (j < stage ? teal.withAlpha (0.8f) : juce::Colours::white.withAlpha (0.08f));
        g.fillRect (row.dot (j).x + 10.0f, row.yd - 1.0f, p - 20.0f, 2.0f);
    }

    for (int j = 0; j < 8; ++j)
    {
        const auto centre = row.dot (j);

        if (j < stage)
        {
            juce::Path dot;
            dot.addEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre));
            vd::drawShadow (g, dot, teal.withAlpha (0.5f), 6, {});
            g.setColour (teal);
            g.fillPath (dot);
        }
        else if (j > stage)
        {
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre), 1.5f);
        }

        g.setFont (vd::capsFont (10.0f));
        g.setColour (j == stage ? orange : j < stage ? textColour : faintText);
        g.drawText (vd::tr (MakePanel::makeStages[(size_t) j].label),
                    juce::Rectangle<float> (centre.x - (p + 10.0f) / 2.0f, row.yd + 18.0f, p + 10.0f, 16.0f),
                    juce::Justification::centred, true);
    }
}

void drawCurrentStage (juce::Graphics& g, juce::Point<float> centre, float phase)
{
    // The sine is shifted into 0 to 1, so the halo's radius swings between 13 and 16 px and its
    // opacity between 0.18 and 0.43.
    const auto pulse = std::sin (phase * 5.0f) * 0.5f + 0.5f;
    const auto halo = 9.0f + pulse * 3.0f + 4.0f;
    g.setColour (orange.withAlpha (pulse * 0.25f + 0.18f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * halo, 2.0f * halo).withCentre (centre));
    g.setColour (orange);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre));
    g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre), 1.5f);
}

/** The meter's well: the strip less its label column. */
juce::Rectangle<int> meterWell (juce::Rectangle<int> strip)
{
    // Both meter passes take the well from here, so the bars land inside the inset. The 70 px are
    // also the label's width in drawStemMeterStill.
    return strip.withTrimmedLeft (juce::jmin (strip.getWidth(), 70));
}

void drawStemMeterStill (juce::Graphics& g, int s, juce::Rectangle<int> strip)
{
    g.setFont (vd::capsFont (11.0f));
    g.setColour (juce::Colour (stemMeters[s].colour));
    g.drawText (vd::tr (stemMeters[s].label), strip.withWidth (juce::jmin (strip.getWidth(), 70)), juce::Justification::centredLeft, true);
    vd::drawInset (g, meterWell (strip).toFloat(), 6.0f);
}

// The bars' number shows the progress; their heights are an animation worked out from position,
// stem and phase, not from sound.
void drawStemMeterMoving (juce::Graphics& g, int s, juce::Rectangle<int> strip, double stemProgress, bool separating, float phase)
{
    const juce::Colour colour (stemMeters[s].colour);
    const auto hs = strip.getHeight();
    const auto well = meterWell (strip).toFloat();
    // The well keeps 3 px free on either side: 306 px at half progress light 150 px, which is 38
    // bars 4 px apart. The jmax covers a well narrower than that margin.
    const auto lit = juce::jmax (0.0f, (well.getWidth() - 6.0f) * (float) stemProgress);
    const auto m = well.getX() + 3.0f, e = m + lit;
    const auto columnHeight = (float) juce::jmax (0, hs - 6);
    const auto middle = (float) strip.getY() + 3.0f + columnHeight / 2.0f;
    const auto speed = separating ? 3.1f : 0.8f;

    for (auto x = m; x < e; x += 4.0f)
    {
        const auto k = (x - m) / 4.0f;
        // The stem's number shifts both waves, so the four meters do not move in step. The 0.2
        // below keeps a bar at no less than a fifth of the full height.
        const auto a = std::sin (k * 0.37f + (float) s * 1.7f + phase * speed);
        const auto c = std::cos (k * 0.13f - phase * 1.1f + (float) s);
        const auto height = (std::abs (a * c) * 0.8f + 0.2f) * columnHeight;
        // While separating, the bars glow near the leading edge and fade over the 120 px behind
        // it: opacity nears 0.85 at the edge, is 0.6 at 60 px and 0.35 from 120 px on.
        const auto f = separating ? juce::jlimit (0.0f, 1.0f, 1.0f - (e - x) / 120.0f) : 0.0f;
        g.setColour (colour.withAlpha (f * 0.5f + 0.35f));
        g.fillRect (x, middle - height / 2.0f, 2.5f, height);
    }

    if (separating && lit > 2.0f)
    {
        juce::Path edge;
        edge.addRectangle (e - 1.0f, (float) strip.getY() + 2.0f, 2.0f, (float) hs - 4.0f);
        vd::drawShadow (g, edge, colour, 10, {});
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillPath (edge);
    }
}

void drawProgressFill (juce::Graphics& g, double percent, float phase, juce::Rectangle<int> bar)
{
    const auto area = bar.toFloat();
    // At least 12 px, twice the corner radius, so that the fill has round ends even at 0 %.
    const auto length = juce::jmax (12.0f, (float) (percent / 100.0) * area.getWidth());
    const auto filled = area.withWidth (length);
    juce::Path fill;
    fill.addRoundedRectangle (filled, 6.0f);
    vd::drawShadow (g, fill, juce::Colour (0xffff5c75).withAlpha ((juce::uint8) 0x73), 10, {});
    // The gradient spans the whole bar, not the filled part, so its colours stay in place while
    // the fill grows.
    g.setGradientFill (vd::wordmarkGradient (area));
    g.fillPath (fill);

    // The sheen is 80 px wide and starts just left of the bar. Running on to length + 80 lets it
    // leave the fill completely before it starts over, so it does not jump in view.
    const auto s = std::fmod (phase * 160.0f, length + 80.0f);
    const auto x0 = area.getX();
    juce::ColourGradient sheen (juce::Colours::transparentWhite, x0 + s - 80.0f, 0.0f, juce::Colours::transparentWhite, x0 + s, 0.0f, false);
    sheen.addColour (0.5, juce::Colours::white.withAlpha ((juce::uint8) 0x73));

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (fill);
    g.setGradientFill (sheen);
    g.fillRect (area);
}
}

// How far the separation of the current track has come, from 0 to 1. Stages before index 1, and
// the unknown -1, give 0; later ones give 1.
double stemProgressOf (const JobStatus& job, int stageIndex)
{
    if (stageIndex <= 0)
        return 0.0;

    if (stageIndex >= 2)
        return 1.0;

    // The tracks share the first 97 % evenly, and the stretch from 0.02 to 0.74 of a track's share
    // is spread over 0 to 1. For the second of two tracks at 66.93 %, the share is 0.485, the
    // fraction 0.1843 / 0.485 = 0.38 and the result 0.36 / 0.72 = 0.5.
    const auto share = 0.97 / juce::jmax (1, job.tracks);
    const auto trackFraction = juce::jlimit (0.0, 1.0, (job.percent / 100.0 - job.track * share) / share);
    return juce::jlimit (0.0, 1.0, (trackFraction - 0.02) / 0.72);
}

namespace
{
/** Where the view's parts lie in the CONTENTS panel. */
struct ProgressLayout
{
    juce::Rectangle<int> percentRow, stageRow, stemsHeading, bar;
    std::array<juce::Rectangle<int>, 4> meters;

    explicit ProgressLayout (juce::Rectangle<int> contentsArea)
    {
        const auto inner = contentsArea.reduced (18, 16);
        auto content = inner.withTrimmedTop (48);
        percentRow = content.removeFromTop (84);
        content.removeFromTop (18);
        stageRow = content.removeFromTop (54);
        content.removeFromTop (14);
        stemsHeading = content.removeFromTop (20);
        content.removeFromTop (10);
        // The 40 px are kept for the bar at the bottom: 280 px give meters of 240 / 4 - 10 = 50,
        // which with their gaps use 240.
        const auto meterHeight = juce::jlimit (22, 64, (content.getHeight() - 40) / 4 - 10);

        for (auto& meter : meters)
        {
            meter = content.removeFromTop (meterHeight);
            content.removeFromTop (10);
        }

        // Measured from the panel's bottom rather than from what the meters leave, so the bar
        // stays put when their height reaches a limit.
        bar = inner.withTop (inner.getBottom() - juce::jmin (12, inner.getHeight()));
    }
};
}

juce::Rectangle<int> drawMakeProgressStill (juce::Graphics& g, const MakeProgress& progress)
{
    const ProgressLayout layout (progress.contentsArea);
    auto header = progress.contentsHeader;
    const auto timeArea = vd::drawIconTitle (g, header, vd::iconLines, teal, vd::tr ("MAKING"), progress.packName.trim());

    drawPercentRow (g, progress.job, layout.percentRow);
    drawStageRowStill (g, MakePanel::makeStageIndex (progress.job.stage), StageRow (layout.stageRow));
    vd::drawSectionHeading (g, layout.stemsHeading, vd::tr ("STEMS"), teal);

    for (int s = 0; s < 4; ++s)
        drawStemMeterStill (g, s, layout.meters[(size_t) s]);

    vd::drawInset (g, layout.bar.toFloat(), 6.0f);
    return timeArea;
}

void drawMakeProgressMoving (juce::Graphics& g, const MakeProgress& progress, juce::Rectangle<int> timeArea)
{
    const ProgressLayout layout (progress.contentsArea);
    const auto& job = progress.job;

    g.setFont (vd::textFont (13.0f));
    g.setColour (dimText);
    g.drawText (MakePanel::formatElapsed (progress.elapsedMs), timeArea, juce::Justification::centredRight, true);

    const auto stage = MakePanel::makeStageIndex (job.stage);

    // An unknown stage has no dot; index -1 would put the pulse left of the row.
    if (stage >= 0)
        drawCurrentStage (g, StageRow (layout.stageRow).dot (stage), progress.phase);

    const auto stemProgress = stemProgressOf (job, stage);
    // Full meters calm down at once, even if the job still reports stage 1: the waves slow, and
    // the glow and the bright edge go.
    const bool separating = stage == 1 && stemProgress < 1.0;

    for (int s = 0; s < 4; ++s)
        drawStemMeterMoving (g, s, layout.meters[(size_t) s], stemProgress, separating, progress.phase);

    drawProgressFill (g, job.percent, progress.phase, layout.bar);
}
