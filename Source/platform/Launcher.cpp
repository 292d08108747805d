#include "platform/Launcher.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vd
{
namespace
{
constexpr int showItemsTimeoutMs = 5000;
constexpr int pollMs = 100;

/** The ShowItems call of the freedesktop file manager interface for one file URI. The URI is
    percent-encoded, so it holds no comma, which dbus-send would take as an array separator. */
juce::StringArray showItemsCall (const juce::File& item)
{
    return { "dbus-send", "--session", "--print-reply", "--reply-timeout=" + juce::String (showItemsTimeoutMs),
             "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
             "org.freedesktop.FileManager1.ShowItems",
             "array:string:file://" + percentEncodedPath (item.getFullPathName()), "string:" };
}

/** What xdg-open shows when no file manager takes the ShowItems call. */
juce::File fallbackFolder (const juce::File& item)
{
    return item.isDirectory() ? item : item.getParentDirectory();
}

/** The launcher of the process: handlers launched without waiting are kept until they have
    ended, so that each one is reaped; ShowItems calls wait for their answer on a thread of
    their own, so that the caller never waits for a file manager. */
class Launcher : private juce::Thread
{
public:
    static Launcher& instance()
    {
        static Launcher launcher;
        return launcher;
    }

    ~Launcher() override { stopThread (2 * pollMs + 1000); }

    bool launch (const juce::StringArray& arguments)
    {
        const std::scoped_lock sl (mutex);
        reapFinished();

        auto process = std::make_unique<juce::ChildProcess>();

        if (! process->start (arguments, 0))
            return false;

        running.push_back (std::move (process));
        return true;
    }

    void showSelected (const juce::File& item)
    {
        {
            const std::scoped_lock sl (mutex);
            pending.push_back (item);
        }

        if (isThreadRunning() || startThread())
            notify();
        else
            showPending(); // no thread to be had: answered here, as a last resort
    }

private:
    Launcher() : juce::Thread ("File manager calls") {}

    void run() override
    {
        while (! threadShouldExit())
        {
            showPending();
            wait (-1);
        }
    }

    void showPending()
    {
        for (auto item = nextPending(); item != juce::File() && ! threadShouldExit(); item = nextPending())
            if (! fileManagerShows (item))
                launch ({ "xdg-open", fallbackFolder (item).getFullPathName() });
    }

    juce::File nextPending()
    {
        const std::scoped_lock sl (mutex);

        if (pending.empty())
            return {};

        auto item = pending.front();
        pending.pop_front();
        return item;
    }

    /** Whether a file manager answered the ShowItems call without an error. */
    bool fileManagerShows (const juce::File& item)
    {
        juce::ChildProcess call;

        if (! call.start (showItemsCall (item), 0))
            return false;

        // Once the call has been seen to end, isRunning must not be asked again: a second
        // look finds no child and would overwrite the exit code with 0.
        for (int waited = 0; ! call.waitForProcessToFinish (pollMs); waited += pollMs)
        {
            if (threadShouldExit() || waited > showItemsTimeoutMs + 1000)
            {
                call.kill();
                return false;
            }
        }

        return call.getExitCode() == 0;
    }

    void reapFinished()
    {
        running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& p) { return ! p->isRunning(); }),
                       running.end());
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> running;
    std::deque<juce::File> pending;
};
}

bool openLink (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") && Launcher::instance().launch ({ "xdg-open", link });
}

bool showInFileManager (const juce::File& target)
{
    if (! target.exists())
        return false;

    Launcher::instance().showSelected (target);
    return true;
}
}
