#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

void RenderBatch(const std::vector<std::string>& pictures, const RenderRequest& request, int jobs,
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
            PictureOutcome outcome = RenderPicture(pictures[i], request);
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
