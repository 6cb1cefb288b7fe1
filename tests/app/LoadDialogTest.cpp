// Load with the real file dialog, as a user types a name into it: once the
// picture is loaded, nothing of the dialog is left on the screen and the
// keyboard answers the window again.

#include "AppTestSupport.h"

#include "app/Unit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

class LoadDialogTest : public QObject {
    Q_OBJECT

private:
    QStringList shown_;  // "caption|text" of every error box

    // Where a key of the user goes: the open popup, else the focused control.
    static QWidget* KeyboardTarget()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        return QApplication::focusWidget();
    }

private slots:
    void init()
    {
        shown_.clear();
        SetErrorBoxHookForTesting(
            [this](const QString& caption, const QString& text) { shown_.append(caption + "|" + text); });
    }

    void typed_name_leaves_the_keyboard_to_the_window_data()
    {
        QTest::addColumn<bool>("slowly");  // waits between keys, so that completions show while typing
        QTest::newRow("typed at once") << false;
        QTest::newRow("typed slowly") << true;
    }

    void typed_name_leaves_the_keyboard_to_the_window()
    {
        QFETCH(bool, slowly);
        QTemporaryDir dir;
        // A folder of several pictures, so that the name typed has completions.
        for (const char* name : {"face.bmp", "face2.bmp", "fact.bmp"})
            WriteRunPicture(dir.path(), name);
        const QString path = dir.path() + "/face.bmp";

        TForm1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.TrackBar1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), form.TrackBar1);

        QPointer<QAbstractItemView> completions;
        bool typed = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(form.OpenDialog1 && form.OpenDialog1->isVisible());
            auto* nameBox = form.OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameBox && nameBox->completer());
            completions = nameBox->completer()->popup();
            QTRY_COMPARE(QApplication::focusWidget(), nameBox);
            nameBox->selectAll();
            for (const QChar c : path) {
                QTest::keyClick(KeyboardTarget(), c.toLatin1());
                if (slowly)
                    QTest::qWait(5);
            }
            QTest::keyClick(KeyboardTarget(), Qt::Key_Return);
            typed = true;
        });
        // F10 and Enter choose Load, as the keyboard does it.
        QTest::keyClick(KeyboardTarget(), Qt::Key_F10);
        QTest::keyClick(KeyboardTarget(), Qt::Key_Return);
        QVERIFY(typed);
        QCOMPARE(shown_, QStringList());
        QCOMPARE(QString::fromStdString(form.pictureFileName), path);
        QVERIFY(!form.OpenDialog1);  // a dialog of its own for each Load

        // Nothing of the dialog is left on the screen, now or once the
        // events of its end are handled.
        QVERIFY(!completions || !completions->isVisible());
        QTest::qWait(300);
        QVERIFY(!completions || !completions->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // The window manager activates the window below a closed dialog;
        // the offscreen platform has none. The keyboard is back where it was.
        QApplication::setActiveWindow(&form);
        QTRY_COMPARE(QApplication::focusWidget(), form.TrackBar1);

        QMenuBar* bar = form.menuBar();
        QTest::keyClick(KeyboardTarget(), Qt::Key_F10);
        QCOMPARE(bar->activeAction(), form.load1);
        QTest::keyClick(KeyboardTarget(), Qt::Key_Right);
        QCOMPARE(bar->activeAction() ? bar->activeAction()->text() : QString(), QStringLiteral("Effect"));
        QTest::keyClick(KeyboardTarget(), Qt::Key_Left);
        QCOMPARE(bar->activeAction(), form.load1);
        QTest::keyClick(KeyboardTarget(), Qt::Key_Escape);
        QCOMPARE(bar->activeAction(), nullptr);
    }
};

PONYARAN_QTEST_MAIN(LoadDialogTest)

#include "LoadDialogTest.moc"
