// Every kind of the output table reaches every front end: the renderer's
// --format and its help, the window's Output menu (its item chooses what a
// Run writes), and the page's table.

#include "AppTestSupport.h"

#include "app/Unit1.h"
#include "cli/CommandLine.h"
#include "outputs/FrameNames.h"
#include "web/PageTable.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <sstream>

Q_DECLARE_METATYPE(OutputKind)

namespace {

std::string RendererHelp()
{
    std::vector<std::string> args{"ponyaran-render", "--help"};
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& arg : args)
        argv.push_back(arg.data());
    try {
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const HelpOrVersion& help) {
        return help.text;
    }
    return {};
}

// The help's line that lists `word`: the word, then the first line of what it writes.
bool HelpListsKind(const std::string& help, const OutputKindRow& row)
{
    const std::string firstLine = std::string(row.help).substr(0, std::string(row.help).find('\n'));
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos ||
            line.compare(start, std::string(row.word).size() + 1, row.word + std::string(" ")) != 0)
            continue;
        if (line.find(firstLine) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

class OutputTableTest : public QObject {
    Q_OBJECT

private slots:
    void every_kind_reaches_every_front_end_data()
    {
        QTest::addColumn<OutputKind>("kind");
        for (const OutputKindRow& row : OutputKinds)
            QTest::newRow(row.word) << row.kind;
    }

    void every_kind_reaches_every_front_end()
    {
        QFETCH(OutputKind, kind);
        const OutputKindRow& row = RowOf(kind);

        // The renderer: --format takes the word, and the help says what it writes.
        const std::string help = RendererHelp();
        QVERIFY2(HelpListsKind(help, row), help.c_str());
        std::vector<std::string> args{"ponyaran-render", "--format", row.word, "face.bmp"};
        std::vector<char*> argv;
        argv.reserve(args.size());
        for (std::string& arg : args)
            argv.push_back(arg.data());
        QVERIFY(ParseCommandLine(static_cast<int>(argv.size()), argv.data()).request.outputs == OutputSet{kind});

        // The page: its table lists the kind under its word and caption.
        bool listed = false;
        const nlohmann::ordered_json table = PageTable();
        for (const auto& output : table.at("outputs"))
            listed = listed || (output.at("word") == std::string(row.word) &&
                                output.at("caption") == std::string(row.caption) && output.at("series") == row.series);
        QVERIFY(listed);

        // The window: the Output menu has the item, and with it alone a Run
        // writes the kind's files and nothing else.
        TForm1 form;
        QAction* item = form.OutputItem(kind);
        QVERIFY(item);
        QVERIFY(form.Output1->actions().contains(item));
        QCOMPARE(item->text(), QString::fromUtf8(row.caption));
        for (const OutputKindRow& other : OutputKinds)
            if (form.OutputItem(other.kind)->isChecked() != (other.kind == kind))
                form.OutputItem(other.kind)->trigger();
        QTemporaryDir dir;
        form.OpenPicture(WriteRunPicture(dir.path(), "face.bmp"));
        form.Timer1->setInterval(1);
        form.frameTick = true;
        form.Run1->trigger();
        const std::string base = (dir.path() + "/face").toStdString();
        QStringList expected{"face.bmp"};
        if (row.series)
            expected << QString::fromStdString(SeriesFileName(kind, base, 0, FrameOrder::Ascending))
                            .mid(dir.path().size() + 1);
        else
            for (const std::string& name : WholeRunFileNames(kind, base))
                expected << QString::fromStdString(name).mid(dir.path().size() + 1);
        QStringList files = FilesIn(dir.path());
        if (row.series) {
            // The whole series: the first frame, and only files of its kind.
            QVERIFY2(files.contains(expected.back()), qPrintable(files.join(' ')));
            const QString suffix = QString::fromUtf8(row.suffixes[0]);
            files.removeIf([&](const QString& name) { return name != "face.bmp" && name.endsWith(suffix); });
            QCOMPARE(files, QStringList{"face.bmp"});
        } else {
            expected.sort();
            QCOMPARE(files, expected);
        }
    }
};

PONYARAN_QTEST_MAIN(OutputTableTest)

#include "OutputTableTest.moc"
