#include "cli/Batch.h"

#include "outputs/FrameNames.h"
#include "platform/SameFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

// The file that a picture's name leads to, every link followed; empty when
// the name is no link.
std::string LinkedFile(const std::string& picture)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(picture, error))
        return {};
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::absolute(picture, error), error);
    return error ? std::string() : file.string();
}

}  // namespace

CallPlan PlanCall(const std::vector<std::string>& pictures, const RenderRequest& request)
{
    CallPlan plan;
    plan.refusals.resize(pictures.size());

    // Every name a run of base B writes is B followed by a name form of its
    // kind, and the forms never meet (BasesNaming): two runs share names
    // exactly when their bases are one directory entry (EntryOf), by
    // whatever paths.
    std::vector<std::string> bases(pictures.size());
    std::vector<std::string> baseEntries(pictures.size());
    std::unordered_map<std::string, std::vector<std::size_t>> byBase;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        bases[i] = FrameBaseFor(pictures[i], request.out, request.outputs);
        baseEntries[i] = EntryOf(bases[i]);
        byBase[baseEntries[i]].push_back(i);
    }

    // No run writes over a picture of the call, its own or another's: by the
    // picture's entry and, for a link, its target's...
    for (const std::string& picture : pictures) {
        std::vector<std::string> read{picture};
        if (std::string linked = LinkedFile(picture); !linked.empty())
            read.push_back(std::move(linked));
        for (const std::string& file : read) {
            const std::string entry = EntryOf(file);
            for (const std::string& base : BasesNaming(entry, request.outputs, request.settings.order)) {
                const auto writers = byBase.find(base);
                if (writers == byBase.end())
                    continue;
                for (const std::size_t i : writers->second)
                    if (plan.refusals[i].empty())
                        plan.refusals[i] = OverwritesPicture(pictures[i], {NameUnderBase(entry, base, bases[i])}, file,
                                                             &file == &read.front() ? std::string() : picture);
            }
        }
        for (const Link link : {Link::Followed, Link::Itself})
            if (const std::optional<FileIdentity> identity = IdentityOf(picture, link))
                plan.spare.insert(*identity);
    }

    // ... and, for a picture whose file has other names (hard links), by the
    // file itself under any name a run may write: each name is looked up.
    std::map<FileIdentity, std::size_t> pictureOf;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (HasOtherNames(pictures[i]))
            if (const std::optional<FileIdentity> identity = IdentityOf(pictures[i], Link::Followed))
                pictureOf.emplace(*identity, i);
    for (std::size_t i = 0; i < pictures.size() && !pictureOf.empty(); ++i) {
        if (!plan.refusals[i].empty())
            continue;
        for (const std::string& name : NamesARunMayWrite(bases[i], request.outputs, request.settings.order)) {
            const std::optional<FileIdentity> identity = IdentityOf(name, Link::Itself);
            const auto found = identity ? pictureOf.find(*identity) : pictureOf.end();
            if (found != pictureOf.end()) {
                plan.refusals[i] = OverwritesPicture(pictures[i], {name}, pictures[found->second]);
                break;
            }
        }
    }

    // The first picture of a base keeps it; a later one would write the same
    // names, so it does not start.
    std::unordered_map<std::string, std::size_t> firstOfBase;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!plan.refusals[i].empty())
            continue;
        const auto [first, isFirst] = firstOfBase.emplace(baseEntries[i], i);
        if (isFirst)
            continue;
        const std::vector<std::string> names = NamesARunMayWrite(bases[i], request.outputs, request.settings.order);
        plan.refusals[i] = pictures[i] + ": the output " + names.front() + " is also an output of " +
                           pictures[first->second] + ", an earlier picture of this call; nothing was written";
    }
    return plan;
}

void RenderBatch(const std::vector<std::string>& pictures, const RenderRequest& request, const CallPlan& plan, int jobs,
                 const std::function<void(std::size_t index, const PictureOutcome&)>& report,
                 const std::function<void(std::size_t finished)>& done)
{
    std::vector<std::optional<PictureOutcome>> outcomes(pictures.size());
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::size_t finishedCount = 0;

    const auto work = [&] {
        for (std::size_t i = next++; i < pictures.size(); i = next++) {
            PictureOutcome outcome =
                plan.refusals[i].empty() ? RenderPicture(pictures[i], request) : Refused(pictures[i], plan.refusals[i]);
            {
                const std::lock_guard<std::mutex> guard(lock);
                outcomes[i] = std::move(outcome);
                ++finishedCount;
            }
            finished.notify_one();
        }
    };

    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), pictures.size());
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < workers; ++t)
        threads.emplace_back(work);

    // The calling thread reports, in input order, while the workers render.
    std::size_t reported = 0;
    std::size_t lastCount = 0;
    while (reported < pictures.size()) {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] { return finishedCount != lastCount || outcomes[reported].has_value(); });
        const std::size_t count = finishedCount;
        std::vector<std::pair<std::size_t, PictureOutcome>> ready;
        while (reported < pictures.size() && outcomes[reported]) {
            ready.emplace_back(reported, std::move(*outcomes[reported]));
            outcomes[reported].reset();
            ++reported;
        }
        guard.unlock();
        if (done && count != lastCount)
            done(count);
        lastCount = count;
        for (const auto& [index, outcome] : ready)
            report(index, outcome);
    }
}
