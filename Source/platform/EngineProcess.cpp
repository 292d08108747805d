/*
 * Starts a detached program by forking twice and reports whether the exec itself worked. The first
 * child opens a new session, forks and exits at once, so the grandchild is adopted by the system
 * and leaves no zombie here. A pipe that closes on exec carries the result: the failing process
 * writes errno into it, while a successful exec just closes it. The parent collects the first
 * child, then reads the pipe until one of the two has happened.
 */
#include "platform/EngineProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vd
{
namespace
{
    // Everything below runs between fork and exec, so it calls only async-signal-safe functions.

    [[noreturn]] void failChild (int reportFd)
    {
        // errno is saved before another call can change it. _exit skips the exit handlers and
        // stdio buffers copied from the parent, which must not run twice.
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (reportFd, &error, sizeof (error));
        ::_exit (127);
    }

    void pointStandardStreamsAtNull (int reportFd)
    {
        const auto null = ::open ("/dev/null", O_RDWR);

        if (null < 0)
            failChild (reportFd);

        for (int fd = 0; fd <= 2; ++fd)
            if (::dup2 (null, fd) < 0)
                failChild (reportFd);

        // If the open itself landed on 0, 1 or 2, it is now one of the standard streams and has to
        // stay open.
        if (null > 2)
            ::close (null);
    }

    /** Closes every descriptor from 3 up except the report pipe, which closes itself on exec. */
    void closeOtherDescriptors (int reportFd, rlim_t descriptorLimit)
    {
        // Marks the descriptors to close on exec instead of closing them now, so the report pipe
        // can still carry an exec failure. Where the kernel refuses the call, the loop closes them
        // one by one.
        if (::syscall (SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
            return;

        for (rlim_t fd = 3; fd < descriptorLimit; ++fd)
            if ((int) fd != reportFd)
                ::close ((int) fd);
    }

    void resetSignals()
    {
        // A blocked mask and ignored signals survive exec, so both are reset. SIGKILL and SIGSTOP
        // can't be changed, and their failed calls are ignored.
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);

        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset (&standard.sa_mask);

        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction (signal, &standard, nullptr);
    }

    [[noreturn]] void runGrandchild (const char* executable, const char* folder, char* const* argv,
                                     int reportFd, rlim_t descriptorLimit)
    {
        if (::chdir (folder) != 0)
            failChild (reportFd);

        pointStandardStreamsAtNull (reportFd);
        closeOtherDescriptors (reportFd, descriptorLimit);
        resetSignals();
        ::execv (executable, argv);
        failChild (reportFd);
    }

    [[noreturn]] void runChild (const char* executable, const char* folder, char* const* argv,
                                int reportFd, rlim_t descriptorLimit)
    {
        if (::setsid() < 0)
            failChild (reportFd);

        const auto grandchild = ::fork();

        if (grandchild < 0)
            failChild (reportFd);

        if (grandchild == 0)
            runGrandchild (executable, folder, argv, reportFd, descriptorLimit);

        ::_exit (0);
    }

    rlim_t openDescriptorLimit()
    {
        // The ceiling bounds the closing loop: a limit of 1073741816 is cut to 1048576.
        constexpr rlim_t fallback = 1024, ceiling = 1 << 20;
        rlimit limit {};

        if (::getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return fallback;

        return std::min (limit.rlim_cur, ceiling);
    }

    /** Reads the exec failure report: nothing arrives when exec succeeded. */
    bool reportedFailure (int readFd)
    {
        int error = 0;

        for (;;)
        {
            // Blocks until a report arrives or the last write end is closed. Zero bytes mean exec
            // took place; a read error counts as failure.
            const auto got = ::read (readFd, &error, sizeof (error));

            if (got < 0 && errno == EINTR)
                continue;

            return got != 0;
        }
    }

    bool childSucceeded (pid_t child)
    {
        int status = 0;

        for (;;)
        {
            if (::waitpid (child, &status, 0) == child)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0;

            // A host that ignores SIGCHLD has its children reaped for it: rely on the report.
            if (errno != EINTR)
                return errno == ECHILD;
        }
    }
}

bool startEngineProcess (const juce::File& executable, const juce::File& folder)
{
    // Strings and limit are prepared before the fork, because another thread may hold the
    // allocator's lock at that moment and the child could then never allocate.
    const std::string executablePath = executable.getFullPathName().toStdString();
    const std::string folderPath = folder.getFullPathName().toStdString();
    std::string argument = "serve";
    char* const argv[] = { const_cast<char*> (executablePath.c_str()), argument.data(), nullptr };
    const auto descriptorLimit = openDescriptorLimit();

    int report[2];

    if (::pipe2 (report, O_CLOEXEC) != 0)
        return false;

    const auto child = ::fork();

    if (child == 0)
    {
        ::close (report[0]);
        runChild (executablePath.c_str(), folderPath.c_str(), argv, report[1], descriptorLimit);
    }

    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return false;
    }

    const auto childOk = childSucceeded (child);
    // The parent's own write end is closed by now; while it was open, this read could never see
    // the end of the pipe.
    const auto failed = reportedFailure (report[0]);
    ::close (report[0]);
    return childOk && ! failed;
}
}
