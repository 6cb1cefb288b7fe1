// Closing the main window while a run waits for its next frame ends the
// program cleanly: the run stops between frames, no file is left half
// written and the event loop returns.

#include "AppTestSupport.h"

#include "app/Unit1.h"

#include <QTemporaryDir>
#include <QTimer>

class CloseDuringRunTest : public QObject {
    Q_OBJECT

private slots:
    void closing_during_a_run_ends_the_program()
    {
        QTemporaryDir dir;
        const std::string path = WriteRunPicture(dir.path(), "close.bmp");

        QStringList shown;
        Application->SetMessageBoxHookForTesting([&](const std::string& caption, const std::string& text) {
            shown.append(QString::fromStdString(caption + "|" + text));
        });
        Application->CreateForm(Form1);
        QCOMPARE(static_cast<TForm*>(Form1), Application->MainForm());
        Form1->N6->Action()->trigger();
        Form1->TrackBar1->SetPosition(3);
        Form1->smp_r->SetPosition(4);

        int frames = 0;
        Form1->Image1->Picture()->OnChange = [&](TObject*) {
            // The user closes the window after the second frame, while the
            // run waits for the next tick.
            if (!Form1->Enabled() && ++frames == 2)
                QTimer::singleShot(20, [] { Form1->Close(); });
        };
        Application->Queue([path] {
            Form1->OpenPicture(path);
            Form1->Run1->Action()->trigger();
        });
        Application->Run();  // returns: the program would end here

        QVERIFY(Application->Terminated());
        QCOMPARE(shown, QStringList());
        QVERIFY(!Form1->Visible());
        const QStringList files = FilesIn(dir.path());
        // The two frames shown, each written whole, and nothing else.
        QCOMPARE(files, (QStringList{"close.bmp", "close_000.bmp", "close_001.bmp"}));
        TBitmap frame;
        frame.LoadFromFile((dir.path() + "/close_001.bmp").toStdString());
        QCOMPARE(frame.Width(), 12);
    }
};

PONYARAN_QTEST_MAIN(CloseDuringRunTest)

#include "CloseDuringRunTest.moc"
