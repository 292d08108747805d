// The MAKE page's layout and drawing: the SOURCE panel with the drop zone or the track list,
// and the CONTENTS panel with its groups, the last job's result and the hint.

#include "pages/MakePanel.h"

#include "Language.h"
#include "engine/EngineClient.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "packs/Folders.h"
#include "platform/UserFolders.h"
#include "processor/VendaroProcessor.h"

#include <cmath>

namespace
{
// The three text tones are one colour at falling opacity, 0x8c being about 55 % and 0x47 about 28
// %, so dim text takes on some of whatever lies behind it.
const juce::Colour textColour (0xfff2ede6), dimText (0x8cf2ede6), faintText (0x47f2ede6);
const juce::Colour orange (0xffff9e33), pink (0xffff5c75), green (0xff8ce673), red (0xffff5a5a);

/** The number of count rows of a group: its categories in two columns, the left one longer. */
int groupRowCount (int group)
{
    // The half is rounded up: five categories give (5 + 1) / 2 = 3 rows, three on the left and two
    // on the right. resized sizes the rows from this number and layoutCountGroup splits the
    // columns by it, so both must keep using this function.
    const auto n = (int) std::count_if (vd::soundCategories.begin(), vd::soundCategories.end(),
                                        [group] (const auto& category) { return category.group == group; });
    return (n + 1) / 2;
}

/** A button of the given width and 28 px high, centred on its slot. */
juce::Rectangle<int> centredButton (juce::Rectangle<int> slot, int width)
{
    return juce::Rectangle<int> (width, 28).withCentre (slot.getCentre());
}

juce::Colour brightened (juce::Colour colour, float amount)
{
    // Divides a channel's distance from 255 by 1 + amount, so the result cannot overflow. With
    // amount 0.3, 100 becomes 255 - 155 / 1.3, cut to 135, and 255 stays 255. The colour returned
    // is opaque, whatever alpha came in.
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()));
}

void strokeRoundPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
}

//==============================================================================
void MakePanel::resized()
{
    // The key that paint gives the backdrop says nothing of the layout, so the picture drawn with
    // the old areas is dropped whenever they are set anew.
    backdrop.forget();
    auto working = getLocalBounds().reduced (18);
    const auto W = working.getWidth();
    // The SOURCE column takes 38 % of the width, but at least 340 px and no more than there is:
    // 1000 gives 380, 800 gives 340 rather than 304, and 300 gives 300, which leaves nothing for
    // CONTENTS.
    auto left = working.removeFromLeft (juce::jmin (W, juce::jmax (340, W * 38 / 100)));
    working.removeFromLeft (16);
    areas.contentsArea = working;

    // MAKE and CANCEL share one slot. Layout does not choose between them; that is left to their
    // visibility.
    const auto makeBounds = left.removeFromBottom (54);
    makeButton.setBounds (makeBounds);
    cancelButton.setBounds (makeBounds);
    left.removeFromBottom (14);
    areas.sourceArea = left;

    auto source = left.reduced (18, 16);
    areas.sourceHeader = source.removeFromTop (30);
    // The buttons are cut from a copy, so sourceHeader keeps its full width. CLEAR is cut from the
    // right first and ADD lands to its left, which is why paintSource ends the title at ADD.
    auto header = areas.sourceHeader;
    clearButton.setBounds (centredButton (header.removeFromRight (buttonWidthForText (clearButton, 72)), buttonWidthForText (clearButton, 72)));
    header.removeFromRight (6);
    addButton.setBounds (centredButton (header.removeFromRight (buttonWidthForText (addButton, 60)), buttonWidthForText (addButton, 60)));
    source.removeFromTop (14);

    // The name block and the quality row are cut from the bottom before the list gets its area, so
    // the list is the part that grows and shrinks with the window's height.
    auto nameBlock = source.removeFromBottom (58);
    areas.nameLabelArea = nameBlock.removeFromTop (20);
    nameEditor.setBounds (nameBlock.removeFromTop (38));
    source.removeFromBottom (12);

    auto qualityRow = source.removeFromBottom (30);
    areas.qualityLabelArea = qualityRow.removeFromLeft (64);

    for (auto* button : qualityButtons)
    {
        button->setBounds (qualityRow.removeFromLeft (buttonWidthForText (*button, 64)));
        qualityRow.removeFromLeft (6);
    }

    // Together with the 6 px after the last button this makes a 12 px gap; the hint gets whatever
    // width the translated button texts leave.
    qualityRow.removeFromLeft (6);
    areas.qualityHintArea = qualityRow;
    source.removeFromBottom (12);
    areas.listArea = source;

    auto contents = areas.contentsArea.reduced (18, 16);
    const auto innerWidth = contents.getWidth();
    areas.contentsHeader = contents.removeFromTop (30);
    // paintContents trims the same 150 px from the title's area, so the title and the total cannot
    // run into each other. The two numbers have to change together.
    areas.totalArea = { areas.contentsHeader.getRight() - 150, areas.contentsHeader.getY(), 150, areas.contentsHeader.getHeight() };
    contents.removeFromTop (14);

    auto presetRow = contents.removeFromTop (30);

    for (int i = 0; i < presetButtons.size(); ++i)
    {
        presetButtons[i]->setBounds (presetRow.removeFromLeft (buttonWidthForText (*presetButtons[i], i == 2 ? 86 : 64)));
        presetRow.removeFromLeft (6);
    }

    // The division below needs at least one category in the groups 0 to 2.
    const auto rows = groupRowCount (0) + groupRowCount (1) + groupRowCount (2);
    // The 180 px cover the headings, the gaps and the hint, and a row costs its height plus a 6 px
    // gap. With 560 px and 10 rows, a row gets 380 / 10 - 6 = 32 px and hintArea ends up with 42,
    // enough for the 36 px hint. Above 34 px per row the spare height goes to the hint area; at
    // the lower limit of 22 the hint area is what shrinks.
    const auto rowHeight = juce::jlimit (22, 34, (contents.getHeight() - 180) / rows - 6);
    const auto columnWidth = (innerWidth - 14) / 2;

    contents.removeFromTop (16);
    areas.oneShotsHeading = contents.removeFromTop (20);
    contents.removeFromTop (10);
    layoutCountGroup (0, contents, rowHeight, columnWidth);
    contents.removeFromTop (14);

    auto loopsRow = contents.removeFromTop (28);

    // Cutting from the right needs the last button first, so that the buttons read in index order
    // from left to right. The heading takes what is left of the row.
    for (int i = barButtons.size(); --i >= 0;)
    {
        barButtons[i]->setBounds (loopsRow.removeFromRight (buttonWidthForText (*barButtons[i], 66)));
        loopsRow.removeFromRight (6);
    }

    loopsRow.removeFromRight (10);
    areas.loopsHeading = loopsRow;
    contents.removeFromTop (8);
    layoutCountGroup (1, contents, rowHeight, columnWidth);
    contents.removeFromTop (14);
    areas.effectsHeading = contents.removeFromTop (28);
    contents.removeFromTop (8);
    layoutCountGroup (2, contents, rowHeight, columnWidth);
    contents.removeFromTop (10);
    areas.hintArea = contents;
}

// Cuts one group's rows off the top of rest, which the caller then goes on cutting, so the groups
// must be laid out from top to bottom. The controls fill the left column downwards, then the right
// one.
void MakePanel::layoutCountGroup (int group, juce::Rectangle<int>& rest, int rowHeight, int columnWidth)
{
    const auto k = groupRowCount (group);
    // The last row has no gap below it: 3 rows of 30 px take 3 * 36 - 6 = 102 px.
    auto strip = rest.removeFromTop (k * (rowHeight + 6) - 6);
    auto leftColumn = strip.removeFromLeft (juce::jmin (strip.getWidth(), columnWidth));
    strip.removeFromLeft (14);
    auto rightColumn = strip;
    int placed = 0;

    for (size_t i = 0; i < vd::soundCategories.size(); ++i)
    {
        if (vd::soundCategories[i].group != group)
            continue;

        // With five categories k is 3, so the first three go left and the other two right.
        // countControls is indexed by the category's place in vd::soundCategories, not by its
        // place in the group, so both lists must keep the same order.
        auto& column = placed++ < k ? leftColumn : rightColumn;
        countControls[(int) i]->setBounds (column.removeFromTop (rowHeight));
        column.removeFromTop (6);
    }
}

//==============================================================================
void MakePanel::paint (juce::Graphics& g)
{
    // One copy of the status serves the whole frame, so the choice of key, the backdrop's painter
    // and the moving parts agree on whether a job runs.
    const auto job = processor.engineClient.jobStatus();
    const bool active = vd::isJobActive (job);
    // The key covers just two of the things the backdrop shows: whether a job runs and the pack
    // folder named in the hint. The tracks, the hover marks, the counts and the job's percentage
    // are not in it, so code that changes those has to make the backdrop be drawn again itself.
    const auto key = juce::String ((int) active) + "|" + vd::packsFolder().getFullPathName();

    // This comes before the moving parts for two reasons: they are drawn over it, and
    // paintBackdrop sets the progressTimeArea they use.
    backdrop.draw (g, getLocalBounds(), key, [&] (juce::Graphics& bg) { paintBackdrop (bg, job); });

    if (active)
    {
        paintTrackRows (g, job, Layer::moving);
        drawMakeProgressMoving (g, progressOf (job), progressTimeArea);
    }
}

// The bodies follow the areas set by resized, so the answer holds until the next layout. The
// panels lie side by side with a gap between them, so there is nothing to merge.
juce::RectangleList<int> MakePanel::opaqueAreas() const
{
    juce::RectangleList<int> bodies;
    bodies.addWithoutMerging (vd::panelBody (areas.sourceArea));
    bodies.addWithoutMerging (vd::panelBody (areas.contentsArea));
    return bodies;
}

void MakePanel::paintBackdrop (juce::Graphics& g, const JobStatus& job)
{
    paintSource (g, job);

    if (vd::isJobActive (job))
    {
        vd::drawPanel (g, areas.contentsArea.toFloat(), juce::Colour (0xff4ddbcc), true);
        // Kept in a member because most frames of a job copy the cached picture without running
        // this code, and the elapsed time still needs its place.
        progressTimeArea = drawMakeProgressStill (g, progressOf (job));
    }
    else
    {
        paintContents (g, job);
    }
}

void MakePanel::paintSource (juce::Graphics& g, const JobStatus& job)
{
    vd::drawPanel (g, areas.sourceArea.toFloat(), pink, true);

    // The subtitle counts groups rather than files: four stems gathered in one group read as "1
    // track".
    const auto groups = vd::groupSources (tracks).size();
    const auto subtitle = tracks.isEmpty() ? vd::tr ("Tracks or stems")
                        : groups == 1      ? vd::tr ("1 track")
                                           : vd::tr ("%1 tracks", { juce::String (groups) });
    // The title ends 8 px before ADD. The jmax keeps the right edge from passing the left one in a
    // narrow panel, where withRight would move the left edge too.
    auto heading = areas.sourceHeader.withRight (juce::jmax (areas.sourceHeader.getX(), addButton.getX() - 8));
    vd::drawIconTitle (g, heading, vd::iconLevels, pink, vd::tr ("SOURCE"), subtitle);

    g.setFont (vd::capsFont (11.0f));
    g.setColour (dimText);
    g.drawText (vd::tr ("PACK NAME"), areas.nameLabelArea, juce::Justification::centredLeft, true);
    g.drawText (vd::tr ("STEMS"), areas.qualityLabelArea, juce::Justification::centredLeft, true);

    g.setFont (vd::uiFont (12.0f));
    g.setColour (faintText);
    // The quality "best" has its own text; whatever else selectedQuality returns gets the quick
    // one.
    g.drawFittedText (selectedQuality() == "best" ? vd::tr ("Cleaner drums and music, about 3x longer") : vd::tr ("Quick, good for most tracks"),
                      areas.qualityHintArea, juce::Justification::centredLeft, 2);

    const auto list = areas.listArea.toFloat();
    vd::drawInset (g, list, 10.0f);

    if (dragOver)
    {
        juce::Path outline;
        outline.addRoundedRectangle (list.reduced (1.0f), 10.0f);
        vd::drawShadow (g, outline, orange.withAlpha (0.5f), 10, {});
        g.setColour (orange);
        g.strokePath (outline, juce::PathStrokeType (1.5f));
    }

    // While files are dragged over the page the drop zone takes the place of the rows, even when
    // the list has tracks.
    if (tracks.isEmpty() || dragOver)
        paintDropZone (g);
    else
        paintTrackRows (g, job, Layer::still);
}

void MakePanel::paintDropZone (juce::Graphics& g) const
{
    const auto list = areas.listArea;
    const auto x = list.getX(), w = list.getWidth();
    // The badge reaches 34 px above cy and the last text line ends 114 px below it. Raising cy by
    // 36 px therefore puts the block as a whole close to the list's middle. A change to the text
    // offsets below calls for a new value here.
    const auto cx = (float) x + (float) w / 2.0f, cy = (float) list.getY() + (float) list.getHeight() / 2.0f - 36.0f;

    // The dark cover starts 2 px inside the list, so the orange outline that paintSource has just
    // stroked stays visible around it.
    if (dragOver && ! tracks.isEmpty())
    {
        g.setColour (juce::Colour (0xff0e0d11).withAlpha (0.85f));
        g.fillRoundedRectangle (list.toFloat().reduced (2.0f), 10.0f);
    }

    if (! dragOver)
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (list.toFloat().reduced (6.0f), 8.0f);
        // The lengths alternate between dash and gap, so their number has to be even. The result
        // is the outline of the finished dashes, which is why it is filled and not stroked.
        const float dashes[] = { 5.0f, 5.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillPath (dashed);
    }

    const auto badge = juce::Rectangle<float> (68.0f, 68.0f).withCentre ({ cx, cy });
    juce::Path disc;
    disc.addEllipse (badge);
    vd::drawShadow (g, disc, (dragOver ? orange : pink).withAlpha (0.35f), 16, {});
    g.setColour (juce::Colour (0xff1b181f));
    g.fillPath (disc);
    g.setGradientFill (vd::wordmarkGradient (badge));
    g.drawEllipse (badge.reduced (1.0f), 1.5f);
    vd::drawIcon (g, juce::Rectangle<float> (24.0f, 24.0f).withCentre ({ cx, cy }), vd::iconLevels,
                  dragOver ? orange : juce::Colour (0xffffbd6b));

    const auto top = (int) cy;
    g.setFont (vd::boldDisplayFont (20.0f));
    g.setColour (textColour);
    g.drawText (dragOver ? vd::tr ("DROP TO ADD") : vd::tr ("DROP TRACKS HERE"), x, top + 46, w, 26, juce::Justification::centred, true);

    juce::String formats = vd::tr ("Whole tracks or stems");
    // The middle dot is given as UTF-8 bytes, which juce::String has to be told, as it takes a
    // plain char literal for ASCII.
    const juce::String separator (juce::CharPointer_UTF8 ("  \xc2\xb7  "));

    for (const auto* name : { "WAV", "AIFF", "FLAC", "MP3" })
        formats << separator << name;

    g.setFont (vd::uiFont (13.0f));
    g.setColour (dimText);
    g.drawText (formats, x, top + 74, w, 20, juce::Justification::centred, true);

    if (! dragOver)
    {
        g.setColour (orange);
        g.drawText (vd::tr ("or click to choose"), x, top + 94, w, 20, juce::Justification::centred, true);
    }
}

// Serves both layers, so the spinner and the row it belongs to share one geometry. The still layer
// draws everything but the spinner; the moving layer draws nothing else.
void MakePanel::paintTrackRows (juce::Graphics& g, const JobStatus& job, Layer layer) const
{
    const auto groups = vd::groupSources (tracks);
    // job.track is used as an index into the groups only while their number equals the job's. With
    // 3 groups and a job of 2 tracks, no row is marked. When they match at 3 and job.track is 1,
    // group 0 is done, group 1 is current and group 2 keeps its number.
    const bool followed = vd::isJobActive (job) && groups.size() == job.tracks;
    const bool active = vd::isJobActive (job);
    const auto inner = areas.listArea.reduced (10);
    const auto ix = inner.getX(), rw = inner.getWidth();

    for (int gi = 0; gi < groups.size(); ++gi)
    {
        const auto& indices = groups.getReference (gi).trackIndices;
        const bool current = followed && gi == job.track, done = followed && gi < job.track;

        for (int position = 0; position < indices.size(); ++position)
        {
            const auto i = indices[position];

            if (i >= shownRowCount())
                continue;

            // The row's place comes from the track's index in the list, not from its group.
            // kindTagBounds and removeMarkBounds are asked with the same index, so their rows must
            // keep the same 30 px pitch.
            const auto y = inner.getY() + 30 * i;
            const auto row = juce::Rectangle<int> (ix, y, rw, 30).toFloat();
            const bool first = position == 0, last = position == indices.size() - 1;

            if (layer == Layer::moving)
            {
                if (current && first)
                {
                    juce::Path spinner;
                    // The arc of 4.2 radians, about 240 degrees, is built around the origin, so
                    // that the rotation turns it on its own centre. Moving it to the row first
                    // would make it circle the list's corner instead.
                    spinner.addCentredArc (0.0f, 0.0f, 7.0f, 7.0f, 0.0f, 0.0f, 4.2f, true);
                    spinner.applyTransform (juce::AffineTransform::rotation (phase * 6.0f).translated ((float) ix + 15.0f, (float) y + 15.0f));
                    strokeRoundPath (g, spinner, orange);
                }

                // The backdrop already holds the rest of the row. Drawing it again would lay the
                // translucent fills over themselves and make them stronger.
                continue;
            }

            if (current)
            {
                // The cast picks the 0 to 255 overload of withAlpha; a plain int would be
                // ambiguous between that and the float one. 0x1a is about 10 %.
                g.setColour (orange.withAlpha ((juce::uint8) 0x1a));
                g.fillRoundedRectangle (row, 6.0f);
            }

            // A group of several files is tied together by a bracket running from the middle of
            // its first row to the middle of its last. For three rows starting at 0 the pieces are
            // 15 to 30, 30 to 60 and 60 to 75, with a short hook at either end.
            if (indices.size() > 1)
            {
                const auto barTop = (float) y + (first ? 15.0f : 0.0f), barBottom = (float) y + (last ? 15.0f : 30.0f);
                g.setColour (orange.withAlpha (0.55f));
                g.fillRoundedRectangle ((float) ix + 2.0f, barTop, 2.0f, barBottom - barTop, 1.0f);

                if (first) g.fillRect ((float) ix + 2.0f, (float) y + 15.0f, 5.0f, 2.0f);
                if (last)  g.fillRect ((float) ix + 2.0f, (float) y + 13.0f, 5.0f, 2.0f);
            }

            // The group's first row carries the mark for the whole group: a tick when done, a
            // two-digit number while waiting. The current group gets neither, as its spinner
            // belongs to the moving layer.
            if (first)
            {
                const juce::Point<float> centre ((float) ix + 15.0f, (float) y + 15.0f);

                if (done)
                {
                    juce::Path tick;
                    tick.startNewSubPath (centre + juce::Point<float> (-5.0f, 0.0f));
                    tick.lineTo (centre + juce::Point<float> (-1.5f, 4.0f));
                    tick.lineTo (centre + juce::Point<float> (5.5f, -4.5f));
                    strokeRoundPath (g, tick, green);
                }
                else if (! current)
                {
                    g.setFont (vd::textFont (12.0f));
                    g.setColour (faintText);
                    g.drawText (juce::String (gi + 1).paddedLeft ('0', 2), ix, y, 30, 30, juce::Justification::centred, false);
                }
            }

            const auto& [path, kind] = tracks.getReference (i);
            g.setFont (vd::textFont (13.0f, current ? juce::Font::bold : juce::Font::plain));
            g.setColour (done ? dimText : textColour);
            // The name starts at 34 px and is 156 px narrower than the row, so it ends 122 px
            // before the right edge. The kind tag and the remove mark have to fit into that space.
            g.drawText (juce::File::createFileWithoutCheckingPath (path).getFileName(), ix + 34, y, juce::jmax (0, rw - 156), 30,
                        juce::Justification::centredLeft, true);

            const auto tag = kindTagBounds (i).toFloat();
            // Hover is ignored while a job runs, and the remove mark further down is left out as
            // well.
            const bool tagHovered = i == hoverKindRow && ! active;
            const auto isStem = kind.isNotEmpty();
            const juce::Colour kindColour (vd::stemColour (kind));

            if (isStem)
            {
                g.setColour (kindColour.withAlpha (tagHovered ? 0.32f : 0.2f));
                g.fillRoundedRectangle (tag, 10.0f);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha (tagHovered ? 0.1f : 0.04f));
                g.fillRoundedRectangle (tag, 10.0f);
                g.setColour (juce::Colours::white.withAlpha (tagHovered ? 0.3f : 0.14f));
                g.drawRoundedRectangle (tag.reduced (0.5f), 10.0f, 1.0f);
            }

            g.setFont (vd::capsFont (10.0f));
            // The label has the same hue as the fill behind it, so it is brightened to stand out.
            g.setColour (isStem ? brightened (kindColour, 0.3f) : (tagHovered ? textColour : dimText));
            g.drawText (vd::tr (vd::stemLabel (kind)), tag, juce::Justification::centred, true);

            if (! active)
            {
                const auto mark = removeMarkBounds (i).toFloat();
                const bool markHovered = i == hoverRemoveRow;

                if (markHovered)
                {
                    g.setColour (pink.withAlpha (0.18f));
                    g.fillEllipse (mark);
                }

                g.setColour (markHovered ? pink : faintText);
                // The arms run from 7 to 15 px and cross at 11, which is the centre of a mark 22
                // px square. Another size in removeMarkBounds needs other numbers here.
                g.drawLine (mark.getX() + 7.0f, mark.getY() + 7.0f, mark.getX() + 15.0f, mark.getY() + 15.0f, 1.5f);
                g.drawLine (mark.getX() + 15.0f, mark.getY() + 7.0f, mark.getX() + 7.0f, mark.getY() + 15.0f, 1.5f);
            }
        }
    }
}

void MakePanel::paintContents (juce::Graphics& g, const JobStatus& job)
{
    vd::drawPanel (g, areas.contentsArea.toFloat(), orange, true);

    auto heading = areas.contentsHeader.withTrimmedRight (150);
    vd::drawIconTitle (g, heading, vd::iconSquares, orange, vd::tr ("CONTENTS"), vd::tr ("The most you get of each, for the whole pack"));

    g.setFont (vd::font (13.0f, true));
    g.setColour (textColour);
    g.drawText (vd::tr ("%1 MAX", { juce::String (totalCount()) }), areas.totalArea, juce::Justification::centredRight, true);

    vd::drawSectionHeading (g, areas.oneShotsHeading, vd::tr ("ONE-SHOTS"), juce::Colour (0xffffbd6b));
    vd::drawSectionHeading (g, areas.loopsHeading, vd::tr ("LOOPS"), green);
    vd::drawSectionHeading (g, areas.effectsHeading, vd::tr ("EFFECTS"), juce::Colour (0xffffd166));

    // A copy, because paintResult cuts its banner off the top, while hintArea must stay whole for
    // the next painting. The hint then takes the bottom of what is left: from 70 px a 40 px banner
    // and its gap leave 22, so the hint gets 22 rather than 36.
    auto area = areas.hintArea;
    paintResult (g, job, area);

    const auto hint = vd::tr ("A track only has so many different sounds: these numbers are the most you get. Packs go to %1.",
                              { vd::homeShortened (vd::packsFolder()) });
    g.setFont (vd::uiFont (13.0f));
    g.setColour (faintText);
    g.drawFittedText (hint, area.removeFromBottom (36), juce::Justification::bottomLeft, 2);
}

// Shows one message at most. The outcome of the last job comes first; the engine's own trouble is
// looked at only when the job's state is none of the three. With nothing to say, area is left as
// it was and the hint has all of it.
void MakePanel::paintResult (juce::Graphics& g, const JobStatus& job, juce::Rectangle<int>& area) const
{
    juce::String text;
    juce::Colour colour;

    if (job.state == "done")
    {
        text = vd::tr ("Made %1: %2 sounds.", { job.packName, juce::String (job.samples) });

        // A job can finish although some tracks failed, so the reasons are added to the success
        // text.
        if (! job.trackErrors.isEmpty())
            text << "  " << vd::tr ("Skipped %1", { job.trackErrors.joinIntoString ("; ") });

        colour = green;
    }
    else if (job.state == "error")
    {
        text = job.error;
        colour = red;
    }
    else if (job.state == "cancelled")
    {
        text = vd::tr ("Cancelled. Nothing was written.");
        colour = dimText;
    }
    else if (const auto engine = processor.engineClient.status(); engine == EngineClient::missing || engine == EngineClient::failed)
    {
        text = processor.engineClient.statusMessage();
        colour = red;
    }

    // With 30 px or less the banner is dropped, so the hint keeps the space.
    if (text.isEmpty() || area.getHeight() <= 30)
        return;

    const auto x = area.getX(), y = area.getY(), w = area.getWidth();
    const auto b = juce::jmin (area.getHeight(), 40);
    g.setColour (colour.withAlpha (0.1f));
    g.fillRoundedRectangle (area.withHeight (b).toFloat(), 8.0f);
    vd::drawGlowDot (g, { (float) x + 16.0f, (float) y + (float) b / 2.0f }, colour, 1.0f);
    g.setFont (vd::uiFont (13.0f));
    g.setColour (colour);
    g.drawFittedText (text, x + 32, y, juce::jmax (0, w - 42), b, juce::Justification::centredLeft, 2);
    area.removeFromTop (b + 8);
}

MakeProgress MakePanel::progressOf (const JobStatus& job) const
{
    MakeProgress progress;
    progress.job = job;
    progress.phase = phase;
    // Unsigned subtraction stays right when the millisecond counter wraps around: a start 256 ms
    // before the wrap and a reading 256 ms after it still give 512.
    progress.elapsedMs = juce::Time::getMillisecondCounter() - jobStartMs;
    progress.packName = nameEditor.getText();
    progress.contentsArea = areas.contentsArea;
    progress.contentsHeader = areas.contentsHeader;
    return progress;
}
