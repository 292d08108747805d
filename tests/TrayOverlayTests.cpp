/*
 * Drives a tray overlay inside an off-screen parent window and checks its geometry, hit testing,
 * key handling and the way a chosen card's id reaches the callback. The fixture owns the window,
 * the button and the list of delivered ids; tests open the tray through it and hand it made-up
 * mouse releases. Closing and delivery happen later on the message loop, so a test has to pump
 * that loop before it looks at the outcome. The tray is looked up afresh by its component ID each
 * time, and a null result is how a test sees that it has closed.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "widgets/TrayOverlay.h"

namespace
{
/** A window of 1000 x 700 with one button that opens a tray of three cards (the second disabled). */
struct TrayFixture : public ::testing::Test
{
    // Held by pointer so that a test can delete the window while a tray is open or a choice is
    // pending. The button is a member of its own and outlives it.
    std::unique_ptr<juce::Component> window = std::make_unique<juce::Component>();
    juce::TextButton button { "EXPORT" };
    std::vector<int> delivered;

    TrayFixture()
    {
        window->setSize (1000, 700);
        window->addAndMakeVisible (button);
        button.setBounds (700, 20, 80, 30);
    }

    ~TrayFixture() override
    {
        // The window goes first, then queued messages get 20 ms to run while the button and the
        // delivered list, which the tray's callback reaches through this fixture, still exist.
        window.reset();
        vdtest::runMessageLoopUntil ([] { return false; }, 20);
    }

    static std::vector<TrayItem> cards (int count = 3)
    {
        std::vector<TrayItem> items;

        // Ids start at 10 so that an id can't pass for an index: card 2 has id 12. Only index 1 is
        // disabled.
        for (int i = 0; i < count; ++i)
            items.push_back ({ 10 + i, i, "Card " + juce::String (i), "Line " + juce::String (i), juce::Colours::orange, i != 1 });

        return items;
    }

    TrayOverlay* open (std::vector<TrayItem> items = cards())
    {
        TrayOverlay::show (button, "EXPORT KIT", std::move (items), [this] (int id) { delivered.push_back (id); });
        return tray();
    }

    TrayOverlay* tray() const
    {
        // Needs a live window: after window.reset() neither this nor waitUntilClosed() may be
        // called.
        return dynamic_cast<TrayOverlay*> (window->findChildWithID ("vd-tray"));
    }

    // Calls mouseUp directly with the same point as press and release position, so it counts as a
    // plain click without a drag. Going through the Component base works whatever access the
    // override has.
    void click (juce::Point<float> p)
    {
        auto* t = tray();
        ASSERT_NE (t, nullptr);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  t, t, now, p, now, 1, false);
        static_cast<juce::Component*> (t)->mouseUp (e);
    }

    bool waitUntilClosed()
    {
        return vdtest::runMessageLoopUntil ([this] { return tray() == nullptr; }, 2000);
    }

    /** Lets the animation run for a while; the tray must stay open. */
    void settle()
    {
        vdtest::runMessageLoopUntil ([] { return false; }, 250);
    }
};
}

TEST_F (TrayFixture, PanelGrowsWithTheNumberOfCards)
{
    // Each card adds 68, its height of 62 and a gap of 6, to a fixed 63: three cards give 63 + 3 *
    // 68 = 267.
    for (auto [count, height] : { std::pair { 1, 131.0f }, std::pair { 2, 199.0f }, std::pair { 3, 267.0f } })
    {
        auto* t = open (cards (count));
        ASSERT_NE (t, nullptr);
        EXPECT_FLOAT_EQ (t->getPanelBounds().getHeight(), height);
        EXPECT_EQ (t->getBounds(), window->getLocalBounds());
        // Deleting the tray takes it out of the window at once, without the closing animation, so
        // the next round's lookup by ID can't find the old one.
        delete t;
    }
}

TEST_F (TrayFixture, PanelFollowsTheButtonAndStaysInsideTheWindow)
{
    struct Case { juce::Rectangle<int> button; float x; };
    // The panel is 420 wide. A button ending at 780 gives 780 + 6 - 420 = 366; one ending at 1000
    // would give 586 and is held at 568, which leaves 12 free on the right.
    const Case cases[] = {
        { { 700, 20, 80, 30 }, 786.0f - 420.0f }, // right edge 6 beyond the button's
        { { 900, 20, 100, 30 }, 568.0f },         // never beyond the window's width - 432
        { { 30, 20, 80, 30 }, 24.0f },            // 6 left of a button near the left edge
        { { 0, 20, 80, 30 }, 12.0f },             // but never left of 12
    };

    for (const auto& c : cases)
    {
        button.setBounds (c.button);
        auto* t = open();
        SCOPED_TRACE (c.button.toString());
        EXPECT_FLOAT_EQ (t->getPanelBounds().getX(), c.x);
        // The top is the button's bottom edge, 50, plus 2. The arrow keeps to the button's centre
        // even where the panel was shifted: 950 for the second case.
        EXPECT_FLOAT_EQ (t->getPanelBounds().getY(), 52.0f);
        EXPECT_FLOAT_EQ (t->getArrowX(), (float) c.button.getCentreX());
        EXPECT_EQ (t->cardBounds (2), juce::Rectangle<float> (c.x + 12.0f, 52.0f + 51.0f + 136.0f, 396.0f, 62.0f));
        delete t;
    }
}

TEST_F (TrayFixture, CardsAreHitWithInclusiveTopLeftAndExclusiveBottomRight)
{
    auto* t = open();
    const auto card = t->cardBounds (1);
    EXPECT_EQ (t->cardAt (card.getTopLeft()), 1);
    // The bottom right corner itself is outside, so the point is moved in by a hundredth of a
    // pixel.
    EXPECT_EQ (t->cardAt (card.getBottomRight().translated (-0.01f, -0.01f)), 1);
    EXPECT_EQ (t->cardAt (card.getBottomLeft()), -1) << "the gap below a card";
    EXPECT_EQ (t->cardAt (card.getTopRight()), -1);
    EXPECT_EQ (t->cardAt ({ 5.0f, 5.0f }), -1);
}

TEST_F (TrayFixture, ChoosingACardDeliversItsIdOnceAfterTheTrayIsGone)
{
    auto* t = open();
    EXPECT_TRUE (button.getToggleState());

    click (t->cardBounds (0).getCentre());
    // The tray still exists here because it closes later. Card 2 is enabled, so its id 12 would
    // show up in the list if this click counted.
    click (t->cardBounds (2).getCentre()); // a second quick click is ignored

    EXPECT_TRUE (delivered.empty()) << "delivery is asynchronous";
    ASSERT_TRUE (waitUntilClosed());
    vdtest::runMessageLoopUntil ([this] { return ! delivered.empty(); }, 500);
    // Delivery may come after the tray has gone, so it gets a wait of its own; settling afterwards
    // would reveal a second delivery.
    settle();
    EXPECT_EQ (delivered, std::vector<int> { 10 });
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (TrayFixture, DisabledCardCaptionAndGapsDoNothing)
{
    auto* t = open();
    const auto panel = t->getPanelBounds();

    click (t->cardBounds (1).getCentre());                             // disabled card
    // The first card starts 51 below the panel's top, so 30 is still in the caption; 3 below a
    // card is the middle of the 6 wide gap.
    click ({ panel.getCentreX(), panel.getY() + 30.0f });               // caption
    click ({ panel.getCentreX(), t->cardBounds (0).getBottom() + 3.0f }); // between cards
    settle();

    EXPECT_EQ (tray(), t);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (delivered.empty());
}

TEST_F (TrayFixture, OutsideClickAndEscapeDismissWithoutACall)
{
    open();
    click ({ 5.0f, 600.0f });
    ASSERT_TRUE (waitUntilClosed());

    auto* t = open();
    // Returning false leaves the key to other handlers. Only Escape without modifiers is taken,
    // and a repeat during closing is taken too, so it can't go on to another component.
    EXPECT_FALSE (t->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (t->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (t->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (t->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "still taken while closing";
    ASSERT_TRUE (waitUntilClosed());

    settle();
    EXPECT_TRUE (delivered.empty());
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (TrayFixture, CardWithIdZeroClosesLikeADismissal)
{
    auto items = cards (1);
    // An id of 0 means no choice, so a card that should report back needs another id.
    items[0].id = 0;
    auto* t = open (std::move (items));
    click (t->cardBounds (0).getCentre());
    ASSERT_TRUE (waitUntilClosed());
    settle();
    EXPECT_TRUE (delivered.empty());
}

TEST_F (TrayFixture, WindowDeletedWhileOpenRemovesTheTrayAndCallsNothing)
{
    // A JUCE parent doesn't delete its children, so the pointer turning null shows that the tray
    // deletes itself when its window goes.
    juce::Component::SafePointer<TrayOverlay> t (open());
    window.reset();
    EXPECT_EQ (t.getComponent(), nullptr);
    settle();
    EXPECT_TRUE (delivered.empty());
}

TEST_F (TrayFixture, WindowDeletedAfterTheChoiceWasPostedCallsNothing)
{
    // The button's toggle value announces its change asynchronously, from the same place that
    // posts the choice and just before it: the window is deleted between the two.
    struct DeleteWhenSwitchedOff : juce::Value::Listener
    {
        std::function<void()> action;
        void valueChanged (juce::Value& value) override
        {
            // The action is emptied before it runs, so a further change notice can't run it twice.
            if (! (bool) value.getValue() && action != nullptr)
                std::exchange (action, nullptr)();
        }
    } listener;

    listener.action = [this] { window.reset(); };
    auto* t = open();
    button.getToggleStateValue().addListener (&listener);
    click (t->cardBounds (0).getCentre());

    // Checks the window itself, as tray() would go through the deleted window.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return window == nullptr; }, 2000));
    settle();
    // The listener is a local and the button a member, so it must be removed before it goes out of
    // scope.
    button.getToggleStateValue().removeListener (&listener);
    EXPECT_TRUE (delivered.empty());
}

TEST (TrayEasing, CubicEaseOut)
{
    EXPECT_FLOAT_EQ (vd::easeOutCubic (0.0f), 0.0f);
    // The curve is 1 - (1 - x)^3, so halfway gives 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ (vd::easeOutCubic (0.5f), 0.875f);
    EXPECT_FLOAT_EQ (vd::easeOutCubic (1.0f), 1.0f);
}
