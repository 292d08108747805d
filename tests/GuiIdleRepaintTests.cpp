#include <gtest/gtest.h>

#include "BrowseFixtures.h"
#include "SamplerPanelFixture.h"
#include "look/LookAndFeel.h"
#include "pages/BrowserPanel.h"
#include "pages/KitPanel.h"
#include "pages/MakePanel.h"
#include "pages/SampleRow.h"
#include "pages/EnvelopeScreen.h"
#include "pages/SamplerPanel.h"
#include "pages/WaveScreen.h"
#include "window/VendaroEditor.h"

// What the pages ask to repaint while nothing moves and while one BROWSE row plays, counted
// over driven timer ticks with the audio running between them (not over wall time).

namespace
{
constexpr int tickMs = 33, ticksIn2s = 2000 / tickMs + 1;

/** Takes the place of a component's image cache to record the areas that the component and
    its children ask to be repainted, in the component's coordinates. */
struct RepaintRecorder : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    juce::Rectangle<int> whole;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.push_back (whole); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}
};

/** A page shown in a holder that records its repaints, on a processor whose audio runs. */
class GuiIdleRepaints : public ::testing::Test
{
protected:
    vd::LookAndFeel lookAndFeel;
    std::unique_ptr<VendaroProcessor> processor;
    juce::Component holder;
    RepaintRecorder* recorder = new RepaintRecorder();

    GuiIdleRepaints()
    {
        vd::setLanguageIndex (0);
        vdtest::freshFolder ("packs");
        processor = std::make_unique<VendaroProcessor>();
        processor->prepareToPlay (44100.0, 512);
        holder.setSize (1180, 652);
        holder.setVisible (true);
        recorder->whole = holder.getLocalBounds();
        holder.setCachedComponentImage (recorder);
    }

    ~GuiIdleRepaints() override { holder.removeAllChildren(); }

    template <typename Page>
    Page& show (std::unique_ptr<Page>& owner)
    {
        owner = std::make_unique<Page> (*processor);
        owner->setLookAndFeel (&lookAndFeel);
        owner->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*owner);

        // The first paint, after which an idle page asks for nothing.
        juce::Image image (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        holder.paintEntireComponent (g, true);
        recorder->areas.clear();
        return *owner;
    }

    /** Runs about 2 s of audio in blocks of 512 frames, calling tick (now) every 33 ms of it,
        and returns the areas asked to be repainted meanwhile. */
    std::vector<juce::Rectangle<int>> repaintsOver2s (const std::function<void (juce::uint32)>& tick)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::uint32 now = 100000;
        double audioMs = 0.0;
        recorder->areas.clear();

        for (int i = 0; i < ticksIn2s; ++i, now += tickMs)
        {
            for (; audioMs < (double) (i + 1) * tickMs; audioMs += 512.0 * 1000.0 / 44100.0)
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
            }

            tick (now);
        }

        return recorder->areas;
    }

    /** Runs 2 s windows until one asks for no repaint (at most five); whether that happened. */
    bool becomesQuiet (const std::function<void (juce::uint32)>& tick)
    {
        for (int window = 0; window < 5; ++window)
            if (repaintsOver2s (tick).empty())
                return true;

        return false;
    }

    juce::Rectangle<int> inHolder (const juce::Component& child, juce::Rectangle<int> area) const
    {
        return holder.getLocalArea (&child, area);
    }
};

std::vector<vdtest::TestSound> pageSounds()
{
    return { vdtest::oneShot ("kick.wav"), vdtest::oneShot ("snare.wav", "snare_clap"), vdtest::oneShot ("hat.wav", "hat_closed"),
             vdtest::oneShot ("bass.wav", "bass"), vdtest::loopSound ("loop.wav", 120.0, 2) };
}
}

TEST_F (GuiIdleRepaints, EveryIdlePageAsksForNoRepaintOver2sOfTicksWithTheAudioRunning)
{
    const auto folder = vdtest::writeSoundPack (vd::packsFolder(), "Idle", "2024-01-01", pageSounds());
    processor->state.setProperty ("lastPack", folder.getFullPathName(), nullptr);

    std::unique_ptr<BrowserPanel> browse;
    show (browse).openPack (folder);
    browse->getList().selectRow (1); // a selected sound that has stopped playing
    processor->stopPreview();
    repaintsOver2s ([&] (juce::uint32 now) { browse->timerTick (now); }); // the stop's last repaint
    EXPECT_EQ (repaintsOver2s ([&] (juce::uint32 now) { browse->timerTick (now); }).size(), 0u) << "BROWSE";
    holder.removeAllChildren();

    std::unique_ptr<KitPanel> kit;
    show (kit);
    ASSERT_GT (kit->getNumRows(), 0);
    EXPECT_EQ (repaintsOver2s ([&] (juce::uint32 now) { kit->tick (now); }).size(), 0u) << "KIT";
    holder.removeAllChildren();

    std::unique_ptr<SamplerPanel> sampler;
    show (sampler).loadSound (*sampler->soundAt (0));
    repaintsOver2s ([&] (juce::uint32 now) { sampler->tick (now); }); // the audition ends
    EXPECT_EQ (repaintsOver2s ([&] (juce::uint32 now) { sampler->tick (now); }).size(), 0u) << "SAMPLER";
    holder.removeAllChildren();

    // The MAKE page's timer runs only while a job is active.
    std::unique_ptr<MakePanel> make;
    show (make);
    EXPECT_FALSE (make->isTimerRunning());
    EXPECT_EQ (repaintsOver2s ([] (juce::uint32) {}).size(), 0u) << "MAKE";
}

TEST_F (GuiIdleRepaints, TheEditorsTicksAskForNoRepaintWhileNothingMoves)
{
    const auto folder = vdtest::writeSoundPack (vd::packsFolder(), "Editor", "2024-01-01", pageSounds());
    processor->state.setProperty ("lastPack", folder.getFullPathName(), nullptr);

    std::unique_ptr<VendaroEditor> editor;
    show (editor);
    auto& browse = editor->getBrowserPanel();
    ASSERT_TRUE (browse.isVisible());
    browse.stopTicks();

    // Past the language's look at the settings and the visibility checks.
    EXPECT_EQ (repaintsOver2s ([&] (juce::uint32 now) { editor->tick(); browse.timerTick (now); }).size(), 0u);
}

TEST_F (GuiIdleRepaints, TheSamplerScreensRepaintWhileAVoicePlaysOrAMarkerMovesAndThenStop)
{
    const auto folder = vdtest::writeSoundPack (vd::packsFolder(), "Sampler", "2024-01-01", pageSounds());
    ASSERT_TRUE (vdtest::writeWav (folder.getChildFile ("kick.wav"), 44100 * 3)); // a voice outlasts the 2 s
    processor->state.setProperty ("lastPack", folder.getFullPathName(), nullptr);
    processor->setMidiTarget (1);

    std::unique_ptr<SamplerPanel> sampler;
    vd::Sound kick;
    kick.file = folder.getChildFile ("kick.wav");
    kick.category = "kick";
    kick.section = "oneshot";
    show (sampler).loadSound (kick);
    const auto tick = [&] (juce::uint32 now) { sampler->tick (now); };
    ASSERT_TRUE (becomesQuiet (tick)); // the audition ends

    const auto wave = inHolder (sampler->getWaveScreen(), sampler->getWaveScreen().getLocalBounds());
    const auto envelope = inHolder (sampler->getEnvelopeScreen(), sampler->getEnvelopeScreen().getLocalBounds());
    const auto count = [] (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> area)
    { return std::count (areas.begin(), areas.end(), area); };

    // A marker moved by the host: both screens once.
    vdtest::setFromHost (*processor, "smp_start", 0.25f);
    auto areas = repaintsOver2s (tick);
    EXPECT_EQ (count (areas, wave), 1);
    EXPECT_EQ (count (areas, envelope), 1);

    // A voice playing the 2-bar loop: the wave screen at every tick while it sounds.
    juce::AudioBuffer<float> buffer (2, 512);
    auto noteOn = vdtest::midiWith (juce::MidiMessage::noteOn (1, sampler->rootNote(), 0.9f));
    processor->processBlock (buffer, noteOn);
    areas = repaintsOver2s (tick);
    EXPECT_GE (count (areas, wave), ticksIn2s - 1);
    EXPECT_EQ (count (areas, envelope), 0);

    auto noteOff = vdtest::midiWith (juce::MidiMessage::noteOff (1, sampler->rootNote()));
    processor->processBlock (buffer, noteOff);
    EXPECT_TRUE (becomesQuiet (tick));
}

TEST_F (GuiIdleRepaints, WhileABrowseRowPlaysOnlyThatRowAndTheNowPlayingBarRepaint)
{
    const auto folder = vdtest::writeSoundPack (vd::packsFolder(), "Playing", "2024-01-01", pageSounds());
    std::unique_ptr<BrowserPanel> browse;
    show (browse).openPack (folder);

    constexpr int playing = 2;
    ASSERT_TRUE (vdtest::writeWav (browse->soundAtRow (playing)->file, 44100 * 3)); // outlasts the 2 s
    ASSERT_TRUE (browse->playPreview (*browse->soundAtRow (playing)));
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return processor->previewPlaying.load();
    }, 2000));

    auto* row = browse->getList().getComponentForRowNumber (playing);
    ASSERT_NE (row, nullptr);
    const auto rowArea = inHolder (*row, row->getLocalBounds());
    const auto bar = browse->getLayout().bottomBand;

    const auto areas = repaintsOver2s ([&] (juce::uint32 now) { browse->timerTick (now); });
    ASSERT_TRUE (processor->previewPlaying.load());

    int rowRepaints = 0, barRepaints = 0;

    for (const auto& area : areas)
    {
        rowRepaints += rowArea.contains (area) ? 1 : 0;
        barRepaints += bar.contains (area) ? 1 : 0;
        EXPECT_TRUE (rowArea.contains (area) || bar.contains (area)) << area.toString();
    }

    EXPECT_EQ (rowRepaints, ticksIn2s);
    EXPECT_EQ (barRepaints, ticksIn2s);
}
