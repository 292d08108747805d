#include "platform/Launcher.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace vd
{
namespace
{
/** Launched handlers are kept until they have ended, so that each one is reaped. */
class LaunchedProcesses
{
public:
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

private:
    void reapFinished()
    {
        running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& p) { return ! p->isRunning(); }),
                       running.end());
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> running;
};

bool openWithDesktop (const juce::String& target)
{
    static LaunchedProcesses processes;
    return processes.launch ({ "xdg-open", target });
}
}

bool openLink (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") && openWithDesktop (link);
}

bool showInFileManager (const juce::File& target)
{
    if (target.isDirectory())
        return openWithDesktop (target.getFullPathName());

    if (target.existsAsFile())
        return openWithDesktop (target.getParentDirectory().getFullPathName());

    return false;
}
}
