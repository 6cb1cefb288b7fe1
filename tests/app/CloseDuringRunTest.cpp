// Closing the main window while a run waits for its next frame ends the
// program cleanly: the run stops between frames, no file is left half
// written and the event loop returns. Built twice: once the user closes the
// window, once (DESTROYED_FROM_OUTSIDE) the X server reports it destroyed by
// another client, which sends no close request at all.

#include "AppTestSupport.h"

#include "app/Unit1.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#ifdef DESTROYED_FROM_OUTSIDE
#include <xcb/xproto.h>
#endif

namespace {

// The window goes away the way this build of the test is about.
void EndWindow()
{
#ifdef DESTROYED_FROM_OUTSIDE
    // What the X server sends when another client destroys the window, as
    // Qt's X11 platform passes it to the native event filters.
    xcb_destroy_notify_event_t event{};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.event = static_cast<xcb_window_t>(Form1->internalWinId());
    event.window = event.event;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
#else
    Form1->close();
#endif
}

}  // namespace

class CloseDuringRunTest : public QObject {
    Q_OBJECT

private slots:
    void closing_during_a_run_ends_the_program_data()
    {
        QTest::addColumn<bool>("gif");
        QTest::newRow("bmp") << false;
        // A whole-run file asked for is not written: the run ended early.
        QTest::newRow("bmp and gif") << true;
    }

    void closing_during_a_run_ends_the_program()
    {
        QFETCH(bool, gif);
        QTemporaryDir dir;
        const std::string path = WriteRunPicture(dir.path(), "close.bmp");

        QStringList shown;
        SetErrorBoxHookForTesting(
            [&](const QString& caption, const QString& text) { shown.append(caption + "|" + text); });
        TForm1 form;
        Form1 = &form;
        form.N6->trigger();
        form.TrackBar1->setValue(3);
        form.smp_r->setValue(4);
        if (gif)
            form.OutputItem(OutputKind::Gif)->trigger();

        int frames = 0;
        QObject::connect(&form, &TForm1::pictureShown, [&] {
            // The user closes the window after the second frame, while the
            // run waits for the next tick.
            if (!form.isEnabled() && ++frames == 2)
                QTimer::singleShot(20, [] { EndWindow(); });
        });
        // As the program's entry queues a picture named on its command line.
        RunWhenOnScreen(&form, [path] {
            Form1->OpenPicture(path);
            // Run is chosen as an event of its own, as the user's click is.
            QTimer::singleShot(0, [] { Form1->Run1->trigger(); });
        });
        // A program that missed the end would wait for ever: the test gives up.
        bool gaveUp = false;
        QTimer::singleShot(30000, [&] {
            gaveUp = true;
            Form1->close();
        });
        form.show();
        QApplication::exec();  // returns: the program would end here

        QVERIFY(!gaveUp);
        QVERIFY(form.Closed());
        QCOMPARE(shown, QStringList());
#ifndef DESTROYED_FROM_OUTSIDE
        QVERIFY(!form.isVisible());
#endif
        const QStringList files = FilesIn(dir.path());
        // The two frames shown, each written whole, and nothing else.
        QCOMPARE(files, (QStringList{"close.bmp", "close_000.bmp", "close_001.bmp"}));
        Bitmap frame;
        frame.LoadFromFile((dir.path() + "/close_001.bmp").toStdString());
        QCOMPARE(frame.Width(), 12);
        // The window comes back with the picture as loaded, as after any run.
        QVERIFY(form.isEnabled());
        QVERIFY(form.engine.workBitmap.Pixels() == form.engine.pristineBitmap.Pixels());
        Form1 = nullptr;
    }
};

PONYARAN_QTEST_MAIN(CloseDuringRunTest)

#include "CloseDuringRunTest.moc"
