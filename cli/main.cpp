// ponyaran-render: the headless renderer. Loads each picture, applies the
// same Run rule as the window and writes exactly the frame files that the
// window writes in its first run after start-up, through the same run loop.
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "platform/HugePages.h"
#include "platform/PrintableText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// Every line names files as they may be shown: a name with a newline or a
// byte that is not UTF-8 still gives one readable line.
void Error(const std::string& message)
{
    std::cerr << Program << ": " << PrintableText(message) << '\n';
}

int UsageError(const std::string& message)
{
    Error(message);
    std::cerr << UsageLine << '\n';
    return ExitUsage;
}

// Standard output carries the results (the summaries, the JSON objects, the
// help): a result that cannot be written is a failure, as a full disk under
// `--json > report` is. The first fault's reason is kept for the message.
class Output {
public:
    // Writes and flushes `text`; false once any write has failed.
    bool Put(const std::string& text)
    {
        if (error_ != 0)
            return false;
        errno = 0;
        std::cout << text << std::flush;
        if (!std::cout)
            error_ = errno != 0 ? errno : EIO;
        return error_ == 0;
    }

    // `status`, or ExitFailure with a message when a write failed.
    int Status(int status) const
    {
        if (error_ == 0)
            return status;
        Error(std::string("cannot write to standard output: ") + std::strerror(error_));
        return status == ExitOk ? ExitFailure : status;
    }

private:
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    Output out;
    CommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const HelpOrVersion& answer) {
        out.Put(answer.text);
        return out.Status(ExitOk);
    } catch (const UsageProblem& problem) {
        return UsageError(problem.what());
    }

    if (!line.quiet)
        for (const std::string& warning : line.warnings)
            Error("warning: " + warning);

    // Progress goes to a terminal only, and is wiped before the summaries.
    const bool progress = !line.quiet && isatty(STDERR_FILENO) == 1;
    const std::size_t total = line.pictures.size();
    int status = ExitOk;
    const auto report = [&](std::size_t, const PictureOutcome& outcome) {
        if (progress)
            std::cerr << "\r\x1b[K" << std::flush;
        // Every picture has its JSON line, a failed one too. The library's
        // escapes keep a line to printable ASCII, so it goes out as it is.
        if (line.json)
            out.Put(outcome.json + '\n');
        if (outcome.status == ExitOk) {
            // The JSON object holds the note on older frames too.
            if (!line.json && !line.quiet) {
                out.Put(PrintableText(outcome.summary) + '\n');
                if (!outcome.note.empty())
                    Error(outcome.note);
            }
        } else {
            if (outcome.status == ExitUsage)
                UsageError(outcome.error);
            else
                Error(outcome.error);
            if (status == ExitOk)
                status = outcome.status;
        }
    };

    // A picture whose base another run is writing waits for it, and says so
    // in one write: the workers of a batch may say it at the same time.
    if (!line.quiet)
        line.request.waiting = [progress](const std::string& why) {
            std::cerr << std::string(progress ? "\r\x1b[K" : "") + Program + ": " + PrintableText(why + "; waiting") +
                             "\n"
                      << std::flush;
        };

    // Before any picture starts: which of them may not.
    CallPlan plan = PlanCall(line.pictures, line.request);
    line.request.spare = std::move(plan.spare);

    if (total == 1) {
        if (!plan.refusals.front().empty()) {
            report(0, Refused(line.pictures.front(), plan.refusals.front()));
            return out.Status(status);
        }
        // One picture, rendered here in the main thread: its large blocks on
        // a huge page (a batch's workers allocate from heaps of their own).
        StartHeapOnHugePage();
        FrameProgress frames;
        if (progress)
            frames = [](int frame, const std::string& name) {
                std::cerr << "\rwriting frame " << frame << ": " << PrintableText(name) << "\x1b[K" << std::flush;
            };
        report(0, RenderPicture(line.pictures.front(), line.request, frames));
        return out.Status(status);
    }

    std::function<void(std::size_t)> done;
    if (progress)
        done = [total](std::size_t finished) {
            std::cerr << "\rrendered " << finished << " of " << total << " pictures\x1b[K" << std::flush;
        };
    RenderBatch(line.pictures, line.request, plan, line.jobs, report, done);
    if (progress)
        std::cerr << "\r\x1b[K" << std::flush;
    return out.Status(status);
}
