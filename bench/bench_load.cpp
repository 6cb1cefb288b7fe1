// Loading picture files as the window does (any picture within the window's
// caps) and as the renderer does (refused from its header over 192 x 192,
// files of at most 8 MiB), one benchmark each per file named on the command
// line: bench/load_hostile.sh names crafted files of at most 8 MiB, each of
// which is to be refused or loaded within 1 s.
#include "image/PictureFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Loads `path` once per iteration; the label says what became of it.
void Load(benchmark::State& state, const std::string& path, const LoadBounds& bounds)
{
    std::string outcome;
    for (auto _ : state) {
        Bitmap work;
        Bitmap pristine;
        try {
            LoadPicturePair(work, pristine, path, bounds);
            outcome = "loaded " + std::to_string(work.Width()) + "x" + std::to_string(work.Height());
        } catch (const PictureTooLarge&) {
            outcome = "too large";
        } catch (const Exception& e) {
            outcome = std::string("refused: ") + e.what();
        }
        benchmark::DoNotOptimize(work.Pixels().data());
    }
    state.SetLabel(outcome.substr(0, 60));
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const LoadBounds& renderer = LoadBoundsOf(Program::Renderer);
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = std::filesystem::path(path).filename().string();
        benchmark::RegisterBenchmark(("window/" + name).c_str(), Load, path, LoadBoundsOf(Program::Window))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("renderer/" + name).c_str(), Load, path, renderer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
