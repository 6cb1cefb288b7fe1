// A picture named on the command line that cannot be read: its error box
// comes once the window stands on the screen, belongs to the window and
// stands centred over it.

#include "AppTestSupport.h"

#include "app/OnScreenWait.h"
#include "app/Unit1.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <optional>

class StartupErrorTest : public QObject {
    Q_OBJECT

private slots:
    void unreadable_picture_at_start_shows_its_error_over_the_window()
    {
        QTemporaryDir dir;
        const std::string missing = (dir.path() + "/missing.bmp").toStdString();
        TForm1 form;
        Form1 = &form;
        // Away from the screen's corner, so that a box centred over the
        // window is not pushed back onto the screen.
        form.move(200, 150);
        // As the program's entry queues a picture named on its command line.
        RunWhenOnScreen(&form, [missing] { Form1->OpenPicture(missing); });

        struct Seen {
            QWidget* parent;
            bool windowOnScreen;
            QPoint boxCentre;
            QPoint windowCentre;
            QString text;
        };
        std::optional<Seen> seen;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || seen)
                return;
            seen = Seen{box->parentWidget(), form.windowHandle() && form.windowHandle()->isExposed(),
                        box->frameGeometry().center(), form.frameGeometry().center(), box->text()};
            box->accept();
            QCoreApplication::exit(0);
        });
        look.start();
        form.show();
        QApplication::exec();
        Form1 = nullptr;

        QVERIFY(seen);
        QCOMPARE(seen->parent, static_cast<QWidget*>(&form));
        QVERIFY(seen->windowOnScreen);
        QVERIFY2(seen->text.contains("missing.bmp"), qPrintable(seen->text));
        const QPoint offset = seen->boxCentre - seen->windowCentre;
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QString("box centre off by %1, %2").arg(offset.x()).arg(offset.y())));
    }
};

PONYARAN_QTEST_MAIN(StartupErrorTest)

#include "StartupErrorTest.moc"
