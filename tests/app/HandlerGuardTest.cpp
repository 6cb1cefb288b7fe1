// The guard around every handler, with its error box.

#include "AppTestSupport.h"

#include "platform/Exception.h"

#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

// Throws from handlers wrapped in RunHandler and checks what reaches the user. init puts a hook in
// place of the error box, so a message lands in shown_ and no modal box holds up the test; the
// icon test takes the hook out again to meet the real QMessageBox. QtTest calls init before each
// test and each data row, so no message carries over from one to the next.
class HandlerGuardTest : public QObject {
    Q_OBJECT

private:
    QStringList shown_;  // "caption|text" of every error box

private slots:
    void init()
    {
        shown_.clear();
        SetErrorBoxHookForTesting(
            [this](const QString& caption, const QString& text) { shown_.append(caption + "|" + text); });
    }

    void handler_errors_stop_at_the_event_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("platform error shows its message") << 0 << "ぽにゃらん|face.bmp: cannot be read";
        QTest::newRow("other errors show too") << 1 << "ぽにゃらん|bad thing";
        QTest::newRow("an unknown error is named so") << 2 << "ぽにゃらん|An unknown error ended the command.";
    }

    void handler_errors_stop_at_the_event()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QAction item;
        QObject::connect(&item, &QAction::triggered, [&] {
            RunHandler(nullptr, [&] {
                if (kind == 0)
                    throw Exception("face.bmp: cannot be read");
                if (kind == 1)
                    throw std::runtime_error("bad thing");
                // An int derives from no exception class, so it stands for whatever a handler may
                // throw without a message.
                throw 42;
            });
        });
        item.trigger();  // returns: nothing crosses Qt's dispatch
        QCOMPARE(shown_, QStringList{expected});
    }

    void error_box_has_an_error_icon_the_message_and_the_title()
    {
        SetErrorBoxHookForTesting(nullptr);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The box runs its own event loop inside RunHandler, so the look at it is queued first:
        // the timer fires within that loop, and accept lets RunHandler return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        RunHandler(nullptr, [] { throw Exception("face.bmp: the file ends inside the pixel data"); });
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("ぽにゃらん"));
        QCOMPARE(text, QStringLiteral("face.bmp: the file ends inside the pixel data"));
    }

    void error_in_a_handler_run_by_a_nested_loop_is_shown_there()
    {
        // A handler dispatched while another waits for events, as a run waits
        // for its frame tick, is an event of its own: its error is shown and
        // the waiting handler goes on.
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            RunHandler(nullptr, [&] {
                // Stopping comes before the throw: the loop below waits for isActive to turn
                // false, and a timer left running would tick and throw again.
                timer.stop();
                throw Exception("tick");
            });
        });
        timer.start();
        bool finished = false;
        RunHandler(nullptr, [&] {
            while (timer.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            finished = true;
        });
        QVERIFY(finished);
        QCOMPARE(shown_, QStringList{"ぽにゃらん|tick"});
    }
};

PONYARAN_QTEST_MAIN(HandlerGuardTest)

#include "HandlerGuardTest.moc"
