// How much processor time a Run in the window takes, and how much memory a
// series of runs leaves behind. The run is paced by the 100 ms frame timer,
// so its wall time is about 0.1 s a frame; the processor time should be a
// small part of that, since the wait for a tick blocks in the event loop
// instead of polling it.
//
// Usage: window_run_cpu [--every-output] [--runs N] [WIDTH HEIGHT]
// (start under xvfb-run, or with QT_QPA_PLATFORM=offscreen). The picture is
// all foreground but its bottom-right pixel; the effect is weathering to the
// right, slider at 1. It is loaded with the Load command, its dialog set up
// on the picture's folder as for a user (the hook answers in place of the
// user), so that the frames are written where the dialog looked. The first
// run is paced and timed; with --runs, N more runs follow unpaced, and the
// resident size is told after the first and after the last.

#include "app/FileChooser.h"
#include "app/HandlerGuard.h"
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long ResidentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4;  // pages of 4 KiB
}

}  // namespace

int main(int argc, char* argv[])
{
    bool everyOutput = false;
    int runs = 0;
    int width = 160;
    int height = 25;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--every-output") == 0) {
            everyOutput = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (i + 1 < argc) {
            width = std::atoi(argv[i]);
            height = std::atoi(argv[++i]);
        }
    }
    QApplication application(argc, argv);
    SetErrorBoxTitle(QStringLiteral("ぽにゃらん"));
    SetErrorBoxHookForTesting(
        [](const QString&, const QString& text) { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); });
    TForm1 form;
    Form1 = &form;
    form.show();

    QTemporaryDir dir;
    const std::string path = (dir.path() + "/sprite.bmp").toStdString();
    {
        Bitmap picture;
        picture.Create(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Canvas().Pixels(x, y,
                                        RGBColor(static_cast<std::uint8_t>(x * 255 / width), 80,
                                                 static_cast<std::uint8_t>(y * 255 / height)));
        picture.Canvas().Pixels(width - 1, height - 1, clWhite);
        picture.SaveToFile(path);
    }
    // Twice: the second Load's dialog opens in the picture's folder.
    SetFileDialogHookForTesting([&path](QFileDialog&) { return std::optional<std::string>(path); });
    Form1->load1->trigger();
    Form1->load1->trigger();
    if (!Form1->Run1->isEnabled()) {
        std::fprintf(stderr, "the picture may not run (%d x %d)\n", width, height);
        return 1;
    }
    if (everyOutput)
        for (QAction* item : Form1->Output1->actions())
            if (item->isCheckable() && !item->isChecked())
                item->trigger();
    QCoreApplication::processEvents();

    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    Form1->Run1->trigger();
    const double cpu = CpuSeconds() - cpuBefore;
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const auto frames = QDir(dir.path()).entryList({"sprite_*.bmp"}, QDir::Files).size();
    std::printf("picture %d x %d%s: %lld frames in %.2f s wall, %.3f s processor (%.1f%% of the wall time)\n", width,
                height, everyOutput ? ", every output" : "", static_cast<long long>(frames), seconds, cpu,
                100.0 * cpu / seconds);
    if (runs > 0) {
        // Unpaced; the events of each run are handled before the next, as
        // between two clicks on Run.
        Form1->Timer1->setInterval(1);
        const long long first = ResidentKiB();
        for (int i = 0; i < runs; ++i) {
            Form1->Run1->trigger();
            QTimer::singleShot(20, &application, &QCoreApplication::quit);
            QApplication::exec();
        }
        const long long last = ResidentKiB();
        std::printf("resident after the first run %lld KiB, after %d more %lld KiB (%+lld KiB)\n", first, runs, last,
                    last - first);
    }
    return 0;
}
