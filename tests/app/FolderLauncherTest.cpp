// The folder opened through the desktop's launcher: the window goes on while
// the launcher runs, and a launcher that fails is told in a line.

#include "AppTestSupport.h"

#include "app/FolderLauncher.h"

#include <QTemporaryDir>

class FolderLauncherTest : public QObject {
    Q_OBJECT

private:
    QStringList shown_;  // the text of every error box

private slots:
    void init()
    {
        shown_.clear();
        SetErrorBoxHookForTesting([this](const QString&, const QString& text) { shown_.append(text); });
    }

    void failing_launcher_is_told_in_a_line_data()
    {
        QTest::addColumn<QStringList>("errorLines");  // what the launcher writes on standard error; %1: the folder
        QTest::addColumn<QString>("reason");  // what the box says after "FOLDER: the folder could not be opened: "

        // What xdg-open says on a desktop with no file manager and no browser.
        QStringList search{"Warning: unknown mime-type for \"%1\" -- using \"application/octet-stream\"",
                           "Error: no \"view\" mailcap rules found for type \"application/octet-stream\""};
        for (const char* browser : {"www-browser", "links2", "elinks", "links", "lynx", "w3m"})
            search << QStringLiteral("/usr/bin/xdg-open: 882: %1: not found").arg(QLatin1String(browser));
        search << "xdg-open: no method available for opening '%1'";
        QTest::newRow("the launcher's own verdict after its search")
            << search << "xdg-open: no method available for opening '%1'";

        // 28 lines without a verdict of the launcher's: the first real error.
        QStringList noisy{"", "Warning: no desktop environment was recognised"};
        for (int i = 0; i < 20; ++i)
            noisy << QStringLiteral("/usr/bin/xdg-open: line %1: file-manager-%1: not found").arg(i + 100);
        noisy << "gio: file://%1: Operation not supported";
        for (int i = 0; i < 5; ++i)
            noisy << QStringLiteral("  at frame %1").arg(i);
        QTest::newRow("28 lines, the first error") << noisy << "gio: file://%1: Operation not supported";

        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("word%1").arg(i + 10);
        // 28 words of 6 letters and their spaces are the most that fit in 200.
        QTest::newRow("a very long line is cut at a word")
            << QStringList{words.join(' ')} << QStringList(words.mid(0, 28)).join(' ') + " …";
    }

    void failing_launcher_is_told_in_a_line()
    {
        QFETCH(QStringList, errorLines);
        QFETCH(QString, reason);
        QTemporaryDir bin;
        QTemporaryDir folder;
        const QString ended = bin.path() + "/ended";
        {
            QFile said(bin.path() + "/said");
            QVERIFY(said.open(QIODevice::WriteOnly));
            said.write(errorLines.join(QLatin1Char('\n')).replace("%1", folder.path()).toUtf8() + "\n");
        }
        // The launcher takes its time, as one that tries many programs does.
        QFile script(bin.path() + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nsleep 0.3\ncat '%1/said' >&2\ntouch '%2'\nexit 3\n")
                         .arg(bin.path(), ended)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
        struct RestorePath {
            QByteArray path;
            ~RestorePath() { qputenv("PATH", path); }
        } restore{path};

        QWidget window;
        OpenFolder(&window, folder.path());
        // Back before the launcher has ended, and nothing said yet.
        QVERIFY(!QFile::exists(ended));
        QCOMPARE(shown_, QStringList());

        QTRY_COMPARE(shown_.size(), 1);
        QVERIFY(QFile::exists(ended));
        QCOMPARE(shown_.front(),
                 folder.path() + ": the folder could not be opened: " + QString(reason).replace("%1", folder.path()));
        QVERIFY(shown_.front().count('\n') <= 1);
    }
};

PONYARAN_QTEST_MAIN(FolderLauncherTest)

#include "FolderLauncherTest.moc"
