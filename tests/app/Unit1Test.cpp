// The main window: start-up, layout, the small handlers, the effect table,
// Load and the background pick, and Run.

#include "AppTestSupport.h"

#include "app/Unit1.h"
#include "effects/EffectSettings.h"
#include "outputs/PngFile.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "runloop/Run.h"

#include <QAction>
#include <QActionGroup>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QRawFont>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

// Drives a real TForm1 through its own actions, sliders and mouse events, and compares what the
// widgets show with the engine's bitmaps and numbers and with the files in temporary folders.
// Modal dialogs are replaced by hooks: a Load gets its answer from answer_ and an error lands in
// shown_, so a trigger returns without a user. init builds a fresh window and empties these
// records, so a test begins from the start-up state. One of the run tests repeats the window's run
// through Run directly and compares the frames byte for byte.
Q_DECLARE_METATYPE(TColor)

namespace {

// Reads the bytes as UTF-8, as QString::fromStdString does, so that a path kept by the form
// compares with a QString path.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reads the label's effective palette, inherited colours included, so a label with no colour of
// its own gives the application's text colour.
QColor FontColor(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Pure red is the mark of a fact that forbids a Run: a side over 192, or a count of 0 or over
// 4096.
bool IsRed(const QLabel* label)
{
    return FontColor(label) == QColor(255, 0, 0);
}

// The colour a control paints its own background in.
QColor Background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window);
}

// The expected colour of an idle window, taken from the palette so that no theme's value is
// written into the tests.
QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QColor WindowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// The colour of the window's client area.
QColor WindowColor(TForm1* form)
{
    // The central widget is the client area; it turns black during a run and must be back at
    // ButtonFace afterwards.
    return Background(form->centralWidget());
}

// The sizes are compared before the pixels: a 2 x 6 and a 3 x 4 bitmap of one colour hold the same
// 12 values and would match by their pixels alone.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Pixels() == b.Pixels();
}

// What Image1 shows, as the bitmap's pixels.
QImage Shown(TForm1* form)
{
    // QImage's == is false for images of different formats, so the pixmap's own format is
    // converted before Shows compares.
    return form->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// ToQImage is given the control's size, so a larger picture is compared by the part that fits: 200
// x 100 is expected as 192 x 100.
bool Shows(TForm1* form, const Bitmap& bitmap)
{
    return Shown(form) == ToQImage(bitmap, form->Image1->size());
}

// The text in the file dialog's name box.
QString NameBox(const QFileDialog& dialog)
{
    // The box is found by the object name it has in Qt's own widget dialog. Without such a child
    // the function returns a text that no test expects, so the comparison fails with a readable
    // message.
    const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return box ? box->text() : QStringLiteral("no name box");
}

}  // namespace

// Owns the window under test together with the answers and records of the two hooks, which capture
// `this`. The hooks are set once, in initTestCase, and go on writing into these members for the
// whole program, so a test that sets a hook of its own must put the shared one back before its
// locals end.
class Unit1Test : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can replace the window; it is null until the first init and
    // again after cleanup.
    std::unique_ptr<TForm1> form_;
    // Shared by all tests of the class and not emptied between them, so a test that lists or
    // counts files makes a temporary folder of its own.
    QTemporaryDir folder_;
    QStringList shown_;  // "caption|text" of every error box
    // What the Load dialog answers, and what it was opened with.
    std::optional<std::string> answer_;
    // One entry for each dialog opened: its default suffix, a space and the text of its name box,
    // as in "BMP *.BMP". The length of the list therefore also counts the dialogs.
    QStringList dialogSettings_;
    QStringList dialogFolders_;  // the folder each Load dialog opened in

    TForm1* form() { return form_.get(); }

    // The hook answers the dialog within the trigger, so on return the picture is loaded or its
    // error is in shown_. The answer stays set afterwards: a test that wants the next dialog
    // cancelled must reset answer_ itself.
    void Load(const std::string& path)
    {
        answer_ = path;
        form()->load1->trigger();
    }

    // Writes into the shared folder_, so a name used by several rows means the same file. The
    // default foreground is blue on white, and the path returned is ready for Load.
    std::string Write(const QString& name, int width, int height, int foreground, TColor background = clWhite,
                      TColor foregroundColor = RGBColor(0, 0, 255))
    {
        Bitmap picture;
        MakePicture(picture, width, height, foreground, background, foregroundColor);
        return WritePicture(folder_.path(), name, picture);
    }

    // A _data slot runs before init has built a window, and each row gets a new one, so the rows
    // carry names and the test looks up the pointer here. A name missing from the map makes `at`
    // throw.
    std::map<QString, QWidget*> Controls()
    {
        TForm1* f = form();
        return {{"Panel1", f->Panel1},       {"Image1", f->Image1},           {"GroupBox2", f->GroupBox2},
                {"Label3", f->Label3},       {"Label_x", f->Label_x},         {"Label4", f->Label4},
                {"Label_y", f->Label_y},     {"Label1", f->Label1},           {"Label_Pixcnt", f->Label_Pixcnt},
                {"Label2", f->Label2},       {"Label_Color", f->Label_Color}, {"Label_Colorsmp", f->Label_Colorsmp},
                {"GroupBox1", f->GroupBox1}, {"Label8", f->Label8},           {"TrackBar1", f->TrackBar1},
                {"Lb_min", f->Lb_min},       {"Lb_max", f->Lb_max},           {"Label_FC", f->Label_FC},
                {"Label6", f->Label6},       {"Label5", f->Label5},           {"smp_r", f->smp_r},
                {"Label10", f->Label10},     {"Label11", f->Label11}};
    }

    // The effect and order items by the names that the data rows use. The output items are not
    // among them; those are found through OutputItem by their kind.
    std::map<QString, QAction*> Items()
    {
        TForm1* f = form();
        return {{"N1", f->N1}, {"N2", f->N2}, {"N5", f->N5}, {"N6", f->N6}, {"N3", f->N3}, {"N4", f->N4}};
    }

    // Everything a Load or a press may change.
    QStringList Snapshot()
    {
        // Returns the state as a list of strings, so that two moments compare with one QCOMPARE.
        // The slider positions and menu ticks are not part of it, apart from the parameter value
        // shown in Label_FC.
        TForm1* f = form();
        QStringList s;
        // The font colour goes in beside the text, so a number that turns red without changing
        // still makes a difference.
        for (QLabel* label : {f->Label_x, f->Label_y, f->Label_Pixcnt, f->Label_Color, f->Label_FC})
            s << label->text() << FontColor(label).name();
        // The width of the colour sample belongs to the state, since a loaded picture sets it to
        // 16.
        s << Background(f->Label_Colorsmp).name() << QString::number(f->Label_Colorsmp->width());
        s << QString::number(f->Run1->isEnabled()) << QString::number(form()->engine.imageWidth)
          << QString::number(form()->engine.imageHeight) << QString::number(form()->engine.bgColor)
          << Q(form()->frameBasePath);
        // The pixels are hashed as raw bytes, four to a pixel, which keeps the entry short;
        // snapshots are compared within one process only, so the hash need not be stable beyond
        // it.
        s << QString::number(qHash(QByteArray(reinterpret_cast<const char*>(form()->engine.workBitmap.Pixels().data()),
                                              static_cast<qsizetype>(form()->engine.workBitmap.Pixels().size() * 4))));
        // The picture on the screen is hashed apart from workBitmap because the two can differ:
        // drawing into the bitmap does not change what Image1 shows. Before a Load the image is
        // null and zero bytes are hashed.
        const QImage shown = Shown(f);
        s << QString::number(qHash(QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes())));
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Stands in for the user: a path accepts the dialog with that file, and an empty optional
        // cancels it. The settings are recorded before the answer is given, so they describe the
        // dialog as it was opened.
        SetFileDialogHookForTesting([this](QFileDialog& dialog) -> std::optional<std::string> {
            dialogSettings_.append(dialog.defaultSuffix() + " " + NameBox(dialog));
            dialogFolders_.append(dialog.directory().absolutePath());
            return answer_;
        });
        SetErrorBoxHookForTesting(
            [this](const QString& caption, const QString& text) { shown_.append(caption + "|" + text); });
    }

    // Called by QtTest before each test and each data row, and also by hand in the drop test to
    // get a fresh window halfway, so it must work with a form still in place.
    void init()
    {
        shown_.clear();
        dialogSettings_.clear();
        dialogFolders_.clear();
        answer_.reset();
        // The new form is built before the assignment destroys the one held, so in a call by hand
        // the two exist together for a moment.
        form_ = std::make_unique<TForm1>();
    }

    // Timer1 runs from construction on, so a window left alive here would go on ticking into the
    // next test.
    void cleanup() { form_.reset(); }

    // --- start-up and layout ------------------------------------------------

    void starts_with_the_designed_state()
    {
        TForm1* f = form();
        QCOMPARE(f->windowTitle(), QStringLiteral("ぽにゃらん ver1.0"));
        QCOMPARE(f->Label_FC->text(), QStringLiteral("1"));
        QCOMPARE(f->Lb_min->text(), QStringLiteral("1"));
        QCOMPARE(f->Lb_max->text(), QStringLiteral("8"));
        QCOMPARE(f->GroupBox1->title(), QStringLiteral("風化（右）"));
        QCOMPARE(f->Label8->text(), QStringLiteral("風化速度"));
        // Without a picture there is nothing to run, so the item starts disabled; a Load or a
        // press on the picture decides about it later.
        QVERIFY(!f->Run1->isEnabled());
        QVERIFY(f->N1->isChecked() && f->N3->isChecked());
        QVERIFY(!f->N2->isChecked() && !f->N5->isChecked() && !f->N6->isChecked() && !f->N4->isChecked());
        QCOMPARE(f->TrackBar1->minimum(), 1);
        QCOMPARE(f->TrackBar1->maximum(), 8);
        QCOMPARE(f->TrackBar1->value(), 1);
        QCOMPARE(f->smp_r->minimum(), 1);
        QCOMPARE(f->smp_r->maximum(), 4);
        // The sampling slider starts at its upper end, while the parameter slider starts at its
        // lower one.
        QCOMPARE(f->smp_r->value(), 4);
        for (QSlider* bar : {f->TrackBar1, f->smp_r}) {
            QCOMPARE(bar->tickInterval(), 1);
            QCOMPARE(bar->tickPosition(), QSlider::TicksBelow);
        }
        // The four facts are empty, not 0, until a picture is loaded.
        for (QLabel* label : {f->Label_x, f->Label_y, f->Label_Pixcnt, f->Label_Color})
            QCOMPARE(label->text(), QString());
        QVERIFY(f->Image1->pixmap().isNull());
        QCOMPARE(f->Timer1->interval(), 100);
        // The timer ticks from start-up, not from the first Run; a run takes its pace from these
        // ticks.
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(WindowColor(f), ButtonFace());
    }

    void menu_bar_reads_as_designed()
    {
        TForm1* f = form();
        QStringList bar;
        for (QAction* action : f->menuBar()->actions())
            bar << action->text();
        QCOMPARE(bar, (QStringList{"Load", "Effect", "Filenum", "Output", "Run"}));
        // The second value is the item's data. For the effect items it is the effect's number,
        // which the run test casts to EffectKind, so it must follow the order of that enum: 0 to 3
        // for N1, N2, N5 and N6. The order items both carry 0 and are told apart by their ticks.
        const std::map<QString, std::pair<QString, int>> items{{"N1", {"風化（右）", 0}}, {"N2", {"風化（左）", 1}},
                                                               {"N5", {"蟻地獄", 2}},     {"N6", {"破裂", 3}},
                                                               {"N3", {"昇順", 0}},       {"N4", {"降順", 0}}};
        for (const auto& [name, item] : Items()) {
            QCOMPARE(item->text(), items.at(name).first);
            QCOMPARE(item->data().toInt(), items.at(name).second);
            // Exclusive groups are what make these items behave as radio buttons: a click on one
            // unticks the others of its group.
            QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
        }
        // The parent shows which menu owns an item; the check of the groups above does not tell
        // that.
        QCOMPARE(f->N1->parent(), static_cast<QObject*>(f->Effect1));
        QCOMPARE(f->N4->parent(), static_cast<QObject*>(f->Filenum1));
    }

    void controls_stand_where_designed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<int>("edges");  // 0: all four, 1: left and top, 2: right edge and top
        QTest::newRow("Panel1") << "Panel1"
                                << "" << QRect(8, 8, 200, 200) << 0;
        // Bounds are relative to the parent, and an empty parent means the central widget. Image1
        // at 4, 4 inside Panel1 at 8, 8 therefore stands at 12, 12 of the client area.
        QTest::newRow("Image1") << "Image1"
                                << "Panel1" << QRect(4, 4, 192, 192) << 0;
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "" << QRect(216, 8, 185, 89) << 0;
        QTest::newRow("Label3") << "Label3"
                                << "GroupBox2" << QRect(24, 16, 38, 12) << 1;
        // A number held by its right edge: 110 + 4 = 114 stays put while the text grows to the
        // left, so neither the left edge nor the width is compared.
        QTest::newRow("Label_x") << "Label_x"
                                 << "GroupBox2" << QRect(110, 16, 4, 12) << 2;
        QTest::newRow("Label4") << "Label4"
                                << "GroupBox2" << QRect(24, 32, 39, 12) << 1;
        QTest::newRow("Label_y") << "Label_y"
                                 << "GroupBox2" << QRect(110, 32, 4, 12) << 2;
        QTest::newRow("Label1") << "Label1"
                                << "GroupBox2" << QRect(24, 48, 41, 12) << 1;
        QTest::newRow("Label_Pixcnt") << "Label_Pixcnt"
                                      << "GroupBox2" << QRect(110, 48, 4, 12) << 2;
        QTest::newRow("Label2") << "Label2"
                                << "GroupBox2" << QRect(24, 64, 53, 12) << 1;
        QTest::newRow("Label_Color") << "Label_Color"
                                     << "GroupBox2" << QRect(80, 64, 4, 12) << 1;
        QTest::newRow("Label_Colorsmp") << "Label_Colorsmp"
                                        << "GroupBox2" << QRect(128, 64, 4, 12) << 1;
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "" << QRect(216, 104, 185, 105) << 0;
        QTest::newRow("Label8") << "Label8"
                                << "GroupBox1" << QRect(8, 25, 48, 12) << 1;
        QTest::newRow("TrackBar1") << "TrackBar1"
                                   << "GroupBox1" << QRect(80, 8, 97, 33) << 0;
        QTest::newRow("Lb_min") << "Lb_min"
                                << "GroupBox1" << QRect(88, 42, 6, 12) << 1;
        QTest::newRow("Lb_max") << "Lb_max"
                                << "GroupBox1" << QRect(164, 42, 6, 12) << 1;
        // Right-aligned like the numbers above: its edge stays at 125 + 4 = 129, whether the
        // slider's value has one digit or two.
        QTest::newRow("Label_FC") << "Label_FC"
                                  << "GroupBox1" << QRect(125, 57, 4, 12) << 2;
        QTest::newRow("Label6") << "Label6"
                                << "GroupBox1" << QRect(8, 66, 63, 12) << 1;
        QTest::newRow("Label5") << "Label5"
                                << "GroupBox1" << QRect(40, 81, 30, 12) << 1;
        QTest::newRow("smp_r") << "smp_r"
                               << "GroupBox1" << QRect(80, 58, 97, 33) << 0;
        QTest::newRow("Label10") << "Label10"
                                 << "GroupBox1" << QRect(88, 90, 18, 12) << 1;
        QTest::newRow("Label11") << "Label11"
                                 << "GroupBox1" << QRect(164, 90, 6, 12) << 1;
    }

    void controls_stand_where_designed()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(int, edges);
        std::map<QString, QWidget*> controls = Controls();
        QWidget* control = controls.at(name);
        // An empty name stands for the central widget, which is not among the named controls.
        QWidget* expectedParent = parent.isEmpty() ? form()->centralWidget() : controls.at(parent);
        QCOMPARE(control->parentWidget(), expectedParent);
        QCOMPARE(control->y(), bounds.top());
        if (edges == 0) {
            QCOMPARE(control->geometry(), bounds);
        } else if (edges == 1) {
            // The width of such a label follows its text and the font, so just the left edge and
            // the top are fixed.
            QCOMPARE(control->x(), bounds.left());
        } else {
            // Left plus width is one more than QRect::right() gives, so both sides are worked out
            // the same way: for Label_x both are 114.
            QCOMPARE(control->x() + control->width(), bounds.left() + bounds.width());
        }
    }

    void every_control_is_fully_visible()
    {
        // The children of a hidden window are not visible to Qt, so isVisible below needs the
        // window shown first.
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
        QVERIFY(form()->centralWidget()->width() >= 412);
        QVERIFY(form()->centralWidget()->height() >= 213);
        for (const auto& [name, control] : Controls()) {
            // rect starts at 0, 0 and geometry is in the parent's coordinates, so the two compare
            // without any mapping.
            const QRect area = control->parentWidget()->rect();
            const QRect bounds = control->geometry();
            QVERIFY2(area.contains(bounds), qPrintable(name));
            QVERIFY2(control->isVisible(), qPrintable(name));
            if (auto* label = qobject_cast<QLabel*>(control)) {
                const QFontMetrics metrics(label->font());
                // A label narrower than the advance of its text would cut off the caption. The
                // four facts are empty at this point and ask for no width.
                QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()), qPrintable(name));
            }
        }
    }

    void window_is_fixed_at_its_outer_size()
    {
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
        // The outer size leaves 420 - 412 = 8 columns and 259 - 213 = 46 rows beyond the smallest
        // client area, room for a frame, a title bar and the menu bar.
        QCOMPARE(form()->frameGeometry().size(), QSize(420, 259));
        // Equal limits are what keep the window from being resized, whether or not the platform
        // offers a border to drag.
        QCOMPARE(form()->minimumSize(), form()->maximumSize());
        const Qt::WindowFlags flags = form()->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
    }

    void tab_runs_through_the_sliders()
    {
        TForm1* f = form();
        ShowWithFocusOn(f->TrackBar1);
        QTest::keyClick(f->TrackBar1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->smp_r);
        // The second Tab must come back to the first slider, which shows that no other control
        // takes part in the chain.
        QTest::keyClick(f->smp_r, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->TrackBar1);
    }

    void japanese_captions_are_drawn_with_a_japanese_font()
    {
        const QFont font = form()->Label6->font();
        QCOMPARE(font.pixelSize(), 12);
        // QFontInfo names the family that was really matched, not the one asked for, so a missing
        // font shows here as its substitute.
        const QString family = QFontInfo(font).family();
        QVERIFY2(QFontDatabase::families(QFontDatabase::Japanese).contains(family), qPrintable(family));
        // A QRawFont does not fall back to other fonts. supportsCharacter therefore fails for a
        // missing glyph that ordinary drawing would quietly take from another family.
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Japanese);
        // The characters of the captions, and apart from them the full-width space that pads the
        // shorter ones.
        for (const QString& caption :
             {QStringLiteral("風化（右）サンプリングレート蟻地獄破裂昇順降順初期角度"), QStringLiteral("\u3000")})
            for (const QChar c : caption)
                QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
    }

    // --- the small handlers ------------------------------------------------

    void slider_shows_its_position()
    {
        TForm1* f = form();
        f->TrackBar1->setValue(5);
        QCOMPARE(f->Label_FC->text(), QStringLiteral("5"));
        // setValue is not virtual, so the call through QSlider reaches the slider's own version.
        // The label must follow the value itself and not one particular way of setting it.
        static_cast<QSlider*>(f->TrackBar1)->setValue(7);  // as a drag does
        QCOMPARE(f->Label_FC->text(), QStringLiteral("7"));
        const QStringList before = Snapshot();
        f->smp_r->setValue(2);
        // The snapshot leaves out the sampling position, so equality means that moving this slider
        // changed none of the facts, the pictures or the parameter label.
        QCOMPARE(Snapshot(), before);
    }

    void filenum_items_tick_like_radio_buttons_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("descending") << QStringList{"N4"} << false;
        // The second click would untick a plain checkable item; in an exclusive group it leaves
        // the tick where it is.
        QTest::newRow("descending twice") << QStringList{"N4", "N4"} << false;
        QTest::newRow("back to ascending") << QStringList{"N4", "N3"} << true;
        QTest::newRow("ascending again") << QStringList{"N3"} << true;
    }

    void filenum_items_tick_like_radio_buttons()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, ascending);
        std::map<QString, QAction*> items = Items();
        for (const QString& name : clicks)
            items.at(name)->trigger();
        QCOMPARE(form()->N3->isChecked(), ascending);
        QCOMPARE(form()->N4->isChecked(), !ascending);
        QCOMPARE(form()->N3->isChecked(), ascending);
        // The effect group keeps its own tick, so the two groups do not share their exclusiveness.
        QVERIFY(form()->N1->isChecked());
        QVERIFY(!form()->N2->isChecked() && !form()->N5->isChecked() && !form()->N6->isChecked());
    }

    void effect_items_set_up_the_panel_data()
    {
        QTest::addColumn<QString>("before");  // an item chosen first, or empty
        QTest::addColumn<int>("position");    // the slider's position then
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("groupCaption");
        QTest::addColumn<QString>("paramCaption");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expectedPosition");
        // The title has three characters and two full-width spaces, which makes the five that the
        // effect table keeps for its captions.
        QTest::newRow("antlion keeps 5") << "" << 5 << "N5"
                                         << "蟻地獄\u3000\u3000"
                                         << "初期角度\u3000" << 16 << 5;
        // Antlion goes up to 16 and burst to 3, so the position must drop from 16 to 3. Antlion is
        // chosen first because the start-up maximum of 8 would not let the slider reach 16.
        QTest::newRow("burst pulls 16 to 3") << "N5" << 16 << "N6"
                                             << "破\u3000裂\u3000\u3000"
                                             << "破片規模\u3000" << 3 << 3;
        // Both weathering effects run from 1 to 8, so a change between them keeps the position.
        QTest::newRow("left after right") << "N1" << 6 << "N2"
                                          << "風化（左）"
                                          << "風化速度\u3000" << 8 << 6;
        QTest::newRow("right after burst") << "N6" << 2 << "N1"
                                           << "風化（右）"
                                           << "風化速度\u3000" << 8 << 2;
        QTest::newRow("antlion again") << "N5" << 12 << "N5"
                                       << "蟻地獄\u3000\u3000"
                                       << "初期角度\u3000" << 16 << 12;
    }

    void effect_items_set_up_the_panel()
    {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(QString, chosen);
        QFETCH(QString, groupCaption);
        QFETCH(QString, paramCaption);
        QFETCH(int, max);
        QFETCH(int, expectedPosition);
        TForm1* f = form();
        std::map<QString, QAction*> items = Items();
        // The order of these steps matters: the first item sets the range that the position must
        // fit into, since a slider clamps what it is given, and the chosen item then replaces that
        // range.
        if (!before.isEmpty())
            items.at(before)->trigger();
        f->TrackBar1->setValue(position);
        items.at(chosen)->trigger();
        QCOMPARE(f->GroupBox1->title(), groupCaption);
        QCOMPARE(f->Label8->text(), paramCaption);
        QCOMPARE(f->TrackBar1->minimum(), 1);
        QCOMPARE(f->TrackBar1->maximum(), max);
        QCOMPARE(f->TrackBar1->value(), expectedPosition);
        QCOMPARE(f->Lb_min->text(), QStringLiteral("1"));
        QCOMPARE(f->Lb_max->text(), QString::number(max));
        // When a smaller range moves the slider by itself, the label must follow: after the change
        // from antlion to burst it reads 3, not 16.
        QCOMPARE(f->Label_FC->text(), QString::number(expectedPosition));
        int ticked = 0;
        for (QAction* item : {f->N1, f->N2, f->N5, f->N6})
            ticked += item->isChecked() ? 1 : 0;
        QCOMPARE(ticked, 1);
        QVERIFY(items.at(chosen)->isChecked());
        QVERIFY(f->N3->isChecked());
    }

    void effect_table_captions_are_five_characters()
    {
        for (int tag = 0; tag < EffectCount; ++tag) {
            const EffectSetting& row = EffectSettings[static_cast<std::size_t>(tag)];
            // Counted in QString characters, not bytes: 風化（右） counts 5, while its UTF-8 form in
            // the table takes 15 bytes.
            QCOMPARE(QString::fromUtf8(row.title).size(), 5);
            QCOMPARE(QString::fromUtf8(row.paramName).size(), 5);
        }
    }

    // --- Load ---------------------------------------------------------------

    void load_shows_the_facts_and_the_run_rule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("foreground");
        QTest::addColumn<bool>("widthRed");
        QTest::addColumn<bool>("heightRed");
        QTest::addColumn<bool>("countRed");
        QTest::addColumn<bool>("runEnabled");
        // The largest picture that may run, at all three limits at once; the rows with 193 and
        // 4097 each go one over a single limit.
        QTest::newRow("192 x 192 with 4096") << 192 << 192 << 4096 << false << false << false << true;
        QTest::newRow("193 wide") << 193 << 10 << 5 << true << false << false << false;
        QTest::newRow("193 tall") << 10 << 193 << 5 << false << true << false << false;
        QTest::newRow("4097 pixels") << 80 << 80 << 4097 << false << false << true << false;
        // With no pixel in another colour than the background the count is 0. That is marked red
        // and forbids a Run although the size is within the limits.
        QTest::newRow("all background") << 5 << 4 << 0 << false << false << true << false;
        // The one pixel is also the bottom-right pixel that gives the background, so nothing is
        // left to count.
        QTest::newRow("1 x 1") << 1 << 1 << 0 << false << false << true << false;
        QTest::newRow("200 x 100") << 200 << 100 << 10 << true << false << false << false;
        // The lower end of the count: one foreground pixel is enough for a Run.
        QTest::newRow("one pixel") << 3 << 3 << 1 << false << false << false << true;
    }

    void load_shows_the_facts_and_the_run_rule()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, foreground);
        QFETCH(bool, widthRed);
        QFETCH(bool, heightRed);
        QFETCH(bool, countRed);
        QFETCH(bool, runEnabled);
        // Three different bytes, so that channels in the wrong order would show in the colour
        // label.
        const TColor background = RGBColor(0x12, 0x34, 0x56);
        const std::string path = Write("facts.bmp", width, height, foreground, background);
        Load(path);
        TForm1* f = form();
        QCOMPARE(shown_, QStringList());
        QCOMPARE(dialogSettings_, QStringList{"BMP *.BMP"});
        QCOMPARE(form()->engine.imageWidth, width);
        QCOMPARE(form()->engine.imageHeight, height);
        QCOMPARE(form()->engine.bgColor, background);
        // The base path for the frames is the picture's path without its four last characters,
        // ".bmp".
        QCOMPARE(Q(form()->frameBasePath), Q(path).chopped(4));
        QCOMPARE(f->Label_x->text(), QString::number(width));
        QCOMPARE(f->Label_y->text(), QString::number(height));
        QCOMPARE(f->Label_Pixcnt->text(), QString::number(foreground));
        // The label gives blue first and red last: red 12, green 34 and blue 56 read 563412.
        QCOMPARE(f->Label_Color->text(), QStringLiteral("563412"));
        QCOMPARE(Background(f->Label_Colorsmp), ToQColor(background));
        QCOMPARE(f->Label_Colorsmp->width(), 16);
        QCOMPARE(IsRed(f->Label_x), widthRed);
        QCOMPARE(IsRed(f->Label_y), heightRed);
        QCOMPARE(IsRed(f->Label_Pixcnt), countRed);
        // IsRed tells just red from not red; this also asks for the normal text colour when the
        // count is within the limits.
        QCOMPARE(FontColor(f->Label_Pixcnt), countRed ? QColor(255, 0, 0) : WindowText());
        QCOMPARE(f->Run1->isEnabled(), runEnabled);
        // The control shows the top-left corner of a larger picture, and only that is drawn.
        QCOMPARE(Shown(f).size(), QSize(std::min(width, 192), std::min(height, 192)));
        QVERIFY(Shows(f, form()->engine.workBitmap));
        // A run changes workBitmap and must leave it equal to pristineBitmap when it ends, so the
        // two have to start out equal.
        QVERIFY(SamePixels(form()->engine.pristineBitmap, form()->engine.workBitmap));
    }

    void each_load_opens_the_dialog_afresh()
    {
        Load(Write("first.bmp", 4, 4, 3));
        // Load left first.bmp as the answer, so without the reset this trigger would load it again
        // instead of cancelling.
        answer_.reset();
        form()->load1->trigger();  // cancelled
        Load(Write("second.bmp", 4, 4, 3));
        // Three dialogs, the cancelled one included, and none opens with the previous file's name
        // in its box.
        QCOMPARE(dialogSettings_, (QStringList{"BMP *.BMP", "BMP *.BMP", "BMP *.BMP"}));
    }

    void cancelled_load_changes_nothing()
    {
        Load(Write("kept.bmp", 6, 5, 7));
        // Taken with a picture loaded, so that a cancel which cleared the facts would show up.
        const QStringList before = Snapshot();
        answer_.reset();
        form()->load1->trigger();
        QCOMPARE(Snapshot(), before);
        QCOMPARE(shown_, QStringList());
    }

    void failed_load_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing file") << QByteArray() << false << QString();
        QTest::newRow("not a bitmap") << QByteArray("hello, world") << true << QString();
        // The length is passed because the content has zero bytes in it; without it QByteArray
        // would stop at the first of them.
        QTest::newRow("cut short") << QByteArray("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0", 16) << true << QString();
        // A header of 8192 x 4097 pixels, over what the window loads, judged before any pixel is read.
        QByteArray header("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\x20\0\0\x01\x10\0\0\x01\0\x18\0", 30);
        // Fills the 30 bytes up to 54 with zeros. No pixel follows, so the error must come from
        // the sizes in the header.
        header.append(24, '\0');
        // At 4 bytes a pixel 8192 x 4096 is exactly 128 MiB, so the 4097th row is the one that
        // goes over.
        QTest::newRow("over the window's size")
            << header << true << QStringLiteral("8192 x 4097 pixels, over the 128 MiB of pixels");
    }

    void failed_load_changes_nothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, said);
        // A good picture is loaded first, so the snapshot holds real facts and pixels that the
        // failing Load could spoil.
        Load(Write("good.bmp", 6, 5, 7));
        const QStringList before = Snapshot();
        const QString bad = folder_.path() + "/bad.bmp";
        // The rows share this name and the folder outlives them, so a file of an earlier row is
        // removed; whether one exists then depends on this row alone.
        QFile::remove(bad);
        if (exists) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Load(bad.toStdString());
        QCOMPARE(Snapshot(), before);
        // One box for one failure; more would mean that the same error was reported twice on its
        // way out.
        QCOMPARE(shown_.size(), 1);
        QVERIFY2(shown_.front().startsWith(QStringLiteral("ぽにゃらん|")), qPrintable(shown_.front()));
        QVERIFY2(shown_.front().contains(QStringLiteral("bad.bmp")), qPrintable(shown_.front()));
        QVERIFY2(shown_.front().contains(said), qPrintable(shown_.front()));
    }

    void picture_named_at_start_loads_like_load()
    {
        const std::string path = Write("start.bmp", 7, 3, 4);
        // The same picture goes into one window twice, first without the dialog and then through
        // it; facts, base path and pixels must not tell the two ways apart.
        form()->OpenPicture(path);
        const QStringList direct = Snapshot();
        Load(path);
        QCOMPARE(Snapshot(), direct);
    }

    // --- PNG pictures, drops and further outputs -----------------------------

    // A 10 x 8 PNG: a 4 x 3 block of colour on fully transparent pixels that
    // carry assorted colours, so the key is magenta.
    std::string WriteTransparentPng(const QString& name)
    {
        RgbaImage png;
        png.width = 10;
        png.height = 8;
        png.pixels.resize(80);
        // Columns 2 to 5 of rows 1 to 3 are opaque, 4 x 3 = 12 pixels. The others have alpha 0 and
        // a red value equal to their column, so a background taken from one of them by colour
        // would leave most of the rest in the foreground.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                png.at(x, y) = x >= 2 && x < 6 && y >= 1 && y < 4 ? Rgba{200, 40, 10, 255}
                                                                  : Rgba{static_cast<std::uint8_t>(x), 9, 9, 0};
        // EncodePng returns the bytes in memory, so the file is written here by hand, in binary,
        // as they are.
        const std::vector<std::uint8_t> bytes = EncodePng(png);
        const QString path = folder_.path() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }

    // What the Load dialog lists in `folder`, sorted.
    static QStringList Listed(QFileDialog& dialog)
    {
        // Found by the object name of the list in Qt's own widget dialog. If it is missing, the
        // returned text matches no expected list and the comparison shows why.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!list)
            return {"no list"};
        QStringList names;
        QAbstractItemModel* model = list->model();
        // The rows below the view's root index are the entries of the open folder that pass the
        // dialog's filter.
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            names.append(model->index(row, 0, list->rootIndex()).data().toString());
        // A case-sensitive sort puts capitals first, whatever order the view uses, so SHOUT.PNG
        // comes before face.bmp in the expected list.
        names.sort();
        return names;
    }

    void load_dialog_lists_every_picture_the_tool_reads()
    {
        QTemporaryDir folder;
        for (const char* name : {"LOUD.BMP", "Mixed.Bmp", "sprite.png", "SHOUT.PNG", "note.txt"}) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // This Load makes the folder the one in which the next dialog opens; the listing under
        // test is that of the second, cancelled dialog.
        Load(WriteRunPicture(folder.path(), "face.bmp"));
        answer_.reset();
        form()->load1->trigger();
        QFileDialog& dialog = *form()->OpenDialog1;
        QCOMPARE(dialog.nameFilters(), (QStringList{"All pictures (*.bmp *.png)", "BMP pictures (*.bmp)",
                                                    "PNG pictures (*.png)", "All files (*)"}));
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("All pictures (*.bmp *.png)"));
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("BMP"));
        QCOMPARE(NameBox(dialog), QStringLiteral("*.BMP"));
        // Qt's file system model reads the folder in the background while events are handled, so
        // the list is polled. Extensions match in either case, and note.txt must stay out.
        QTRY_COMPARE(Listed(dialog), (QStringList{"LOUD.BMP", "Mixed.Bmp", "SHOUT.PNG", "face.bmp", "sprite.png"}));
    }

    void transparent_png_loads_with_its_transparent_pixels_as_background()
    {
        Load(WriteTransparentPng("sprite.png"));
        TForm1* f = form();
        QCOMPARE(shown_, QStringList());
        QCOMPARE(form()->engine.bgColor, TColor{0xFF00FF});
        QCOMPARE(f->Label_Color->text(), QStringLiteral("FF00FF"));
        // The opaque block alone counts as foreground: 4 x 3 pixels. The transparent ones all
        // count as background, although their colours differ.
        QCOMPARE(f->Label_Pixcnt->text(), QStringLiteral("12"));
        QVERIFY(f->Run1->isEnabled());
        QCOMPARE(Q(form()->frameBasePath), folder_.path() + "/sprite");
        // A press still picks any pixel's colour.
        f->Image1MouseDown(3, 2);
        QCOMPARE(form()->engine.bgColor, RGBColor(200, 40, 10));
        // With the block's colour as the background, the other 80 - 12 = 68 pixels become the
        // foreground.
        QCOMPARE(f->Label_Pixcnt->text(), QStringLiteral("68"));
    }

    void dropped_file_loads_like_load()
    {
        const std::string path = WriteTransparentPng("dropped.png");
        Load(path);
        const QStringList loaded = Snapshot();
        // Builds a new window, so the equal snapshot below can come from the drop alone and not
        // from the Load above.
        init();
        TForm1* f = form();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(path))});
        // As a drag over the window does it: the window takes the drag, then the drop.
        const auto dropOn = [&data](QWidget* window) {
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            // A drag that the window refuses never leads to a drop, so none is sent after it.
            if (!enter.isAccepted())
                return false;
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &drop);
            return drop.isAccepted();
        };
        QVERIFY(dropOn(f));
        QCOMPARE(Snapshot(), loaded);

        // A disabled window, as during a run, takes no drop.
        init();
        form()->setEnabled(false);
        QVERIFY(!dropOn(form()));
        // A new engine has a width of 0, so this shows that no picture came in by another way.
        QCOMPARE(form()->engine.imageWidth, 0);
    }

    void output_items_tick_on_their_own()
    {
        TForm1* f = form();
        QVERIFY(f->OutputItem(OutputKind::Bmp)->isChecked());
        QVERIFY(!f->OutputItem(OutputKind::Png)->isChecked() && !f->OutputItem(OutputKind::Gif)->isChecked() &&
                !f->OutputItem(OutputKind::Sheet)->isChecked());
        f->OutputItem(OutputKind::Png)->trigger();
        // PNG is ticked before BMP is unticked, and neither click moves the other's tick, unlike
        // in the exclusive groups.
        f->OutputItem(OutputKind::Bmp)->trigger();
        QVERIFY(f->OutputItem(OutputKind::Png)->isChecked());
        QVERIFY(!f->OutputItem(OutputKind::Bmp)->isChecked());
        QVERIFY(f->N1->isChecked() && f->N3->isChecked());  // the radio groups keep their ticks
        // A second click unticks the item again, which an exclusive group would refuse; it also
        // leaves no output ticked at all.
        f->OutputItem(OutputKind::Png)->trigger();
        QVERIFY(!f->OutputItem(OutputKind::Png)->isChecked());
    }

    void run_writes_the_chosen_outputs()
    {
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "out.bmp"));
        TForm1* f = form();
        f->N6->trigger();
        f->TrackBar1->setValue(2);
        f->OutputItem(OutputKind::Bmp)->trigger();  // off
        // BMP was unticked above, so these three kinds are the whole output, and a BMP frame in
        // the folder would be an error.
        for (QAction* item :
             {f->OutputItem(OutputKind::Png), f->OutputItem(OutputKind::Gif), f->OutputItem(OutputKind::Sheet)})
            item->trigger();
        form()->frameTick = true;
        f->Run1->trigger();
        QCOMPARE(shown_, QStringList());
        const QStringList files = FilesIn(dir.path());
        QVERIFY(files.contains("out_000.png"));
        QVERIFY(files.contains("out.gif"));
        QVERIFY(files.contains("out_sheet.png"));
        QVERIFY(files.contains("out_sheet.json"));
        QVERIFY(!files.contains("out_000.bmp"));
        // Four files are no frames: the input out.bmp, out.gif, out_sheet.png and out_sheet.json.
        // The pattern asks for exactly three hexadecimal digits, so the sheet's PNG is not taken
        // for a frame.
        QCOMPARE(files.filter(QRegularExpression("^out_[0-9A-F]{3}\\.png$")).size() + 4, files.size());
        QVERIFY(SamePixels(form()->engine.workBitmap, form()->engine.pristineBitmap));
    }

    void scale_items_tick_one_and_enlarge_the_shared_outputs()
    {
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "big.bmp"));
        // The items are reached by their place in the menu: the first keeps the size, and the
        // third enlarges four times, as the PNG's size confirms below.
        QAction* f1 = form()->OutputScale->actions().at(0);
        QAction* f4 = form()->OutputScale->actions().at(2);
        QCOMPARE(form()->OutputScale->actions().size(), 4);
        QVERIFY(f1->isChecked());
        f4->trigger();
        QVERIFY(f4->isChecked());
        QVERIFY(!f1->isChecked());
        QVERIFY(form()->OutputItem(OutputKind::Bmp)->isChecked());  // the output items keep their ticks
        form()->OutputItem(OutputKind::Png)->trigger();
        form()->OutputItem(OutputKind::Webp)->trigger();
        form()->frameTick = true;
        form()->Run1->trigger();
        const QImage bmp(dir.filePath("big_000.bmp"));
        const QImage png(dir.filePath("big_000.png"));
        QVERIFY(!bmp.isNull() && !png.isNull());
        // The scale applies to the PNG and leaves the BMP at the picture's own size, so one run
        // gives both 12 x 10 and 48 x 40 frames.
        QCOMPARE(png.size(), bmp.size() * 4);
        QVERIFY(FilesIn(dir.path()).contains("big.webp"));
    }

    void picture_is_drawn_unscaled_from_the_top_left_and_clipped()
    {
        // 300 x 2: a red ramp along the top row, white below its first pixel.
        Bitmap picture;
        // This gives the size and a black ground; the ramp and the single white pixel are drawn
        // over it below.
        MakePicture(picture, 300, 2, 1, clBlack, clWhite);
        for (int x = 0; x < 256; ++x)
            picture.Canvas().Pixels(x, 0, RGBColor(static_cast<std::uint8_t>(x), 0, 0));
        picture.Canvas().Pixels(0, 1, clWhite);
        Load(WritePicture(folder_.path(), "ramp.bmp", picture));
        const QImage shown = form()->Image1->grab().toImage();
        QCOMPARE(shown.size(), QSize(192, 192));
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(0, 0, 0));
        // The red value equals its column, so an unscaled picture has 191 in column 191. Squeezed
        // from 300 columns into 192, this place would show a column near 298, past the ramp's end
        // at 255, and be black.
        QCOMPARE(QColor(shown.pixel(191, 0)), QColor(191, 0, 0));
        QCOMPARE(QColor(shown.pixel(0, 1)), QColor(255, 255, 255));
        // Drawing into the working bitmap does not change what is shown.
        form()->engine.workBitmap.Canvas().Pixels(0, 1, clRed);
        QCOMPARE(QColor(form()->Image1->grab().toImage().pixel(0, 1)), QColor(255, 255, 255));
    }

    // --- the background pick ------------------------------------------------

    void press_picks_the_background_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("acts");
        // A 10 x 6 white picture whose first 12 pixels (the top row and two
        // of the second) are blue.
        QTest::newRow("inside, left button") << QPoint(3, 0) << Qt::LeftButton << true;
        QTest::newRow("right button") << QPoint(3, 0) << Qt::RightButton << true;
        QTest::newRow("middle button") << QPoint(1, 1) << Qt::MiddleButton << true;
        // This pixel already has the background colour: the press acts, but picks white again and
        // leaves the count at 12.
        QTest::newRow("bottom-right pixel") << QPoint(9, 5) << Qt::LeftButton << true;
        // Columns run from 0 to 9, so 10 is the first one outside the picture, though still inside
        // the control.
        QTest::newRow("just right of the picture") << QPoint(10, 2) << Qt::LeftButton << false;
        QTest::newRow("just below the picture") << QPoint(2, 6) << Qt::LeftButton << false;
        QTest::newRow("far corner of the control") << QPoint(191, 191) << Qt::LeftButton << false;
    }

    void press_picks_the_background()
    {
        QFETCH(QPoint, at);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, acts);
        const TColor blue = RGBColor(0, 0, 255);
        Load(Write("press.bmp", 10, 6, 12, clWhite, blue));
        const QStringList before = Snapshot();
        TForm1* f = form();
        QTest::mousePress(f->Image1, button, {}, at);
        // A press on the empty part of the control must leave the whole snapshot as it was, and
        // nothing further applies to such a row.
        if (!acts) {
            QCOMPARE(Snapshot(), before);
            return;
        }
        // The expected colour is read from the bitmap instead of being listed in the rows: 3, 0
        // and 1, 1 are blue, and 9, 5 is white.
        const TColor picked = form()->engine.workBitmap.Canvas().Pixels(at.x(), at.y());
        // The foreground is whatever differs from the picked colour: of the 60 pixels, blue leaves
        // 60 - 12 = 48, and white leaves the 12 blue ones.
        const int count = picked == blue ? 60 - 12 : 12;
        QCOMPARE(form()->engine.bgColor, picked);
        QCOMPARE(f->Label_Color->text(), picked == blue ? QStringLiteral("FF0000") : QStringLiteral("FFFFFF"));
        QCOMPARE(Background(f->Label_Colorsmp), ToQColor(picked));
        QCOMPARE(f->Label_Pixcnt->text(), QString::number(count));
        QVERIFY(f->Run1->isEnabled());
        QVERIFY(!IsRed(f->Label_Pixcnt));
    }

    void press_before_any_load_does_nothing()
    {
        const QStringList before = Snapshot();
        // The control has its full size before any Load, so the press does reach it, but there is
        // no pixel under it to pick.
        QTest::mousePress(form()->Image1, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(Snapshot(), before);
    }

    void press_counts_against_the_picked_colour()
    {
        // 15 red pixels and a white one at the bottom right.
        Load(Write("mostly.bmp", 4, 4, 15, clWhite, clRed));
        QCOMPARE(form()->Label_Pixcnt->text(), QStringLiteral("15"));
        QTest::mousePress(form()->Image1, Qt::LeftButton, {}, QPoint(1, 0));
        // The picked pixel is red, so the white one at the bottom right is now the whole
        // foreground; a count of 1 still allows a Run.
        QCOMPARE(form()->Label_Pixcnt->text(), QStringLiteral("1"));
        QVERIFY(form()->Run1->isEnabled());
    }

    void press_on_a_one_colour_picture_counts_nothing()
    {
        Load(Write("plain.bmp", 5, 5, 0));
        QTest::mousePress(form()->Image1, Qt::RightButton, {}, QPoint(2, 2));
        // All 25 pixels equal the picked colour, so the count stays 0 and the press cannot enable
        // Run.
        QCOMPARE(form()->Label_Pixcnt->text(), QStringLiteral("0"));
        QVERIFY(IsRed(form()->Label_Pixcnt));
        QVERIFY(!form()->Run1->isEnabled());
    }

    void press_on_a_picture_over_the_limit_never_enables_run()
    {
        // The width of 200 is over the limit of 192, while the count of 10 is within its own.
        Load(Write("wide.bmp", 200, 100, 10));
        TForm1* f = form();
        QVERIFY(!f->Run1->isEnabled());
        // The press lands on the background, so colour and count stay the same. Run is judged anew
        // all the same, and the width must still forbid it.
        QTest::mousePress(f->Image1, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(f->Label_Pixcnt->text(), QStringLiteral("10"));
        QVERIFY(!IsRed(f->Label_Pixcnt));
        QVERIFY(IsRed(f->Label_x));
        QVERIFY(!f->Run1->isEnabled());
    }

    // --- Run ----------------------------------------------------------------

    void run_writes_the_frames_of_the_shared_run_loop_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("sampling");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QStringList>("renderOptions");  // the same run on the command line
        QTest::newRow("burst ascending") << "N6" << 3 << 4 << "N3"
                                         << "run_000.bmp"
                                         << QStringList{"-e", "burst", "-p", "3", "-r", "4", "--order", "asc"};
        // A descending series counts its names down from 100, so the first frame is run_100.bmp
        // and not run_000.bmp.
        QTest::newRow("antlion descending")
            << "N5" << 16 << 4 << "N4"
            << "run_100.bmp" << QStringList{"-e", "antlion", "-p", "16", "-r", "4", "--order", "desc"};
        QTest::newRow("weathering left, every 4th")
            << "N2" << 1 << 1 << "N3"
            << "run_000.bmp" << QStringList{"-e", "weather-left", "-p", "1", "-r", "1", "--order", "asc"};
    }

    void run_writes_the_frames_of_the_shared_run_loop()
    {
        QFETCH(QString, effect);
        QFETCH(int, param);
        QFETCH(int, sampling);
        QFETCH(QString, order);
        QFETCH(QString, firstFile);
        QFETCH(QStringList, renderOptions);
        QTemporaryDir windowDir;
        QTemporaryDir referenceDir;
        Load(WriteRunPicture(windowDir.path(), "run.bmp"));
        TForm1* f = form();
        std::map<QString, QAction*> items = Items();
        // The effect is chosen before the parameter is set, because it decides the slider's range:
        // 16 fits antlion but not the start-up maximum of 8.
        items.at(effect)->trigger();
        items.at(order)->trigger();
        f->TrackBar1->setValue(param);
        f->smp_r->setValue(sampling);
        QVERIFY(f->Run1->isEnabled());

        // One entry for each pictureShown signal, taken while the run is going on, since the
        // window is restored by the time the trigger returns. Within this function the name hides
        // the helper Shown, which Shows still uses.
        struct Shown {
            qint64 at;
            int ticks;  // Timer1 ticks handled before the frame was shown
            bool enabled;
            QColor color;
        };
        std::vector<Shown> shown;
        int ticks = 0;
        // Counts the ticks beside the window's own use of them, so that two frames shown on the
        // same tick can be told.
        QObject::connect(f->Timer1, &QTimer::timeout, [&] { ++ticks; });
        QElapsedTimer clock;
        clock.start();
        QObject::connect(f, &TForm1::pictureShown, [&] {
            shown.push_back({clock.elapsed(), ticks, f->isEnabled(), WindowColor(f)});
        });
        // Returns after the whole run: the run waits for its ticks by handling events, so the
        // slots connected above are called meanwhile.
        f->Run1->trigger();
        QCOMPARE(shown_, QStringList());

        // The same run, unpaced, straight through the shared loop.
        // A fresh engine with the same picture, as at program start.
        Engine fresh;
        // Both bitmaps are copied from the picture as loaded, not from workBitmap, so that nothing
        // the window's run may have left behind gets into the reference.
        fresh.workBitmap.Assign(f->engine.pristineBitmap);
        fresh.pristineBitmap.Assign(f->engine.pristineBitmap);
        fresh.imageWidth = f->engine.imageWidth;
        fresh.imageHeight = f->engine.imageHeight;
        fresh.bgColor = f->engine.bgColor;
        RunSettings settings;
        const std::string base = (referenceDir.path() + "/run").toStdString();
        // The item's data is the effect's number, so the reference run takes its effect from the
        // very item that was clicked.
        settings.effect = static_cast<EffectKind>(items.at(effect)->data().toInt());
        settings.param = param;
        settings.samplingPosition = sampling;
        settings.order = order == "N3" ? FrameOrder::Ascending : FrameOrder::Descending;
        RunResult result;
        {
            Run direct(fresh, settings);
            while (direct.Next()) {
                // At this point Frames() is 0 for the first frame, which gives run_000.bmp in
                // ascending order; the bitmap is saved after Next has drawn it and before
                // WriteFrame.
                fresh.workBitmap.SaveToFile(FrameFileName(base, direct.Frames(), settings.order));
                direct.WriteFrame();
            }
            result = direct.Finish().result;
        }

        QStringList windowFiles = FilesIn(windowDir.path());
        // The window writes beside its picture, so the input is taken out of the list; the
        // reference folder never had it.
        windowFiles.removeAll("run.bmp");
        const QStringList referenceFiles = FilesIn(referenceDir.path());
        // The checks of the pacing further down compare neighbouring frames, so a run of one frame
        // would prove nothing.
        QVERIFY(result.frames >= 3);
        QCOMPARE(windowFiles.size(), result.frames);
        QCOMPARE(windowFiles, referenceFiles);
        QVERIFY(windowFiles.contains(firstFile));
        for (const QString& name : windowFiles)
            QVERIFY2(ReadBytes(windowDir.path() + "/" + name) == ReadBytes(referenceDir.path() + "/" + name),
                     qPrintable(name));

#ifdef PONYARAN_RENDER
        // The renderer writes the first run after start-up: the same files.
        QTemporaryDir renderDir;
        QProcess render;
        render.start(QStringLiteral(PONYARAN_RENDER),
                     QStringList{windowDir.path() + "/run.bmp", "-q", "-o", renderDir.path() + "/run"} + renderOptions);
        // The wait gives up after 60 seconds and returns false, so a renderer that hangs fails the
        // test instead of stopping it.
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        QCOMPARE(FilesIn(renderDir.path()), windowFiles);
        for (const QString& name : windowFiles)
            QVERIFY2(ReadBytes(windowDir.path() + "/" + name) == ReadBytes(renderDir.path() + "/" + name),
                     qPrintable(name));
#endif

        // Every frame shown with the window black and disabled, then the
        // restored picture with the window back.
        QCOMPARE(static_cast<int>(shown.size()), result.frames + 1);
        for (int i = 0; i < result.frames; ++i) {
            QVERIFY(!shown[static_cast<std::size_t>(i)].enabled);
            QCOMPARE(shown[static_cast<std::size_t>(i)].color, QColor(0, 0, 0));
        }
        // The last signal comes from the restored picture, and by then the window is enabled and
        // has its colour back.
        QVERIFY(shown.back().enabled);
        QCOMPARE(shown.back().color, ButtonFace());
        // Paced by the 100 ms timer: every frame takes a tick of its own.
        for (int i = 1; i < result.frames; ++i)
            QVERIFY(shown[static_cast<std::size_t>(i)].ticks > shown[static_cast<std::size_t>(i - 1)].ticks);
        // The ticks keep their 100 ms schedule, so the series spans at least
        // 100 ms a frame, less however late the first frame's tick came.
        const qint64 span = shown[static_cast<std::size_t>(result.frames - 1)].at - shown.front().at;
        // For a run of 7 frames this asks for at least 100 * 6 - 50 = 550 ms between the first and
        // the last frame.
        QVERIFY2(span >= 100 * (result.frames - 1) - 50, qPrintable(QString::number(span)));

        QVERIFY(f->isEnabled());
        QCOMPARE(WindowColor(f), ButtonFace());
        QVERIFY(SamePixels(form()->engine.workBitmap, form()->engine.pristineBitmap));
        QVERIFY(Shows(f, form()->engine.pristineBitmap));
        QVERIFY(f->Run1->isEnabled());
    }

    void run_starts_from_a_click_on_the_menu_bar()
    {
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "click.bmp"));
        TForm1* f = form();
        f->N6->trigger();
        f->TrackBar1->setValue(3);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QMenuBar* bar = f->menuBar();
        // The item's rectangle is known once the bar has been laid out, so the window is shown
        // before it is asked for.
        const QRect run = bar->actionGeometry(f->Run1);
        QVERIFY(run.isValid());
        int frames = 0;
        // Counts what is shown while the window is disabled, which leaves out the restored picture
        // at the end of a run.
        QObject::connect(f, &TForm1::pictureShown, [&] { frames += f->isEnabled() ? 0 : 1; });
        QTest::mouseClick(bar, Qt::LeftButton, {}, run.center());
        QCOMPARE(frames, 7);
        // The folder holds the input and the 7 frames, 8 files in all.
        QCOMPARE(FilesIn(dir.path()).size(), 1 + 7);
        QVERIFY(f->isEnabled());
        QVERIFY(bar->isEnabled());
        // The menu bar still answers: a second run.
        QTest::mouseClick(bar, Qt::LeftButton, {}, run.center());
        // The counter is not reset between the runs, so a value over 7 means that the second click
        // showed frames of its own.
        QVERIFY(frames > 7);
        QCOMPARE(shown_, QStringList());
    }

    // --- the keyboard, the focus, the folders --------------------------------

    // The window shown and active, the keyboard focus on `control`.
    void ShowWithFocusOn(QWidget* control)
    {
        TForm1* f = form();
        f->show();
        // The steps depend on each other: a control becomes QApplication's focus widget only in
        // the active window, so the window is shown, activated and waited for before the focus is
        // set.
        QApplication::setActiveWindow(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        control->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }

    // Types `keys` ("F10", "Alt", "Right", "Left", "Down", "Enter", "Escape")
    // where the keyboard is: the open menu, else the focused control.
    void Type(const QStringList& keys)
    {
        const std::map<QString, Qt::Key> names{
            {"F10", Qt::Key_F10},   {"Alt", Qt::Key_Alt},      {"Right", Qt::Key_Right},  {"Left", Qt::Key_Left},
            {"Down", Qt::Key_Down}, {"Enter", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
        for (const QString& key : keys) {
            // Looked up anew for each key, because the key before may have opened or closed a menu
            // and so moved the keyboard.
            QWidget* target = QApplication::activePopupWidget();
            if (!target)
                target = QApplication::focusWidget();
            QVERIFY2(target, qPrintable(key));
            const Qt::Key code = names.at(key);
            // Alt is a modifier itself and is sent with its own modifier set; the other keys go
            // out bare.
            QTest::keyClick(target, code, code == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
        }
    }

    void menu_bar_answers_the_keyboard_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("highlighted");  // the bar's highlighted item, empty: none
        QTest::addColumn<QString>("openMenu");     // the bar item whose menu is open, empty: none
        QTest::addColumn<QString>("menuItem");     // the highlighted item of the open menu
        QTest::addColumn<bool>("barHasFocus");
        QTest::newRow("F10 highlights Load") << QStringList{"F10"} << "Load"
                                             << ""
                                             << "" << true;
        QTest::newRow("a lone Alt highlights Load") << QStringList{"Alt"} << "Load"
                                                    << ""
                                                    << "" << true;
        // F10 starts on Load, so the number of Rights in a row is the distance from there: one
        // reaches Effect, two reach Filenum.
        QTest::newRow("Right moves along") << QStringList{"F10", "Right"} << "Effect"
                                           << ""
                                           << "" << true;
        QTest::newRow("Right, Right, Left") << QStringList{"F10", "Right", "Right", "Left"} << "Effect"
                                            << ""
                                            << "" << true;
        QTest::newRow("Down opens Effect") << QStringList{"F10", "Right", "Down"} << "Effect"
                                           << "Effect"
                                           << "風化（右）" << true;
        QTest::newRow("Enter opens Filenum") << QStringList{"F10", "Right", "Right", "Enter"} << "Filenum"
                                             << "Filenum"
                                             << "昇順" << true;
        // From an open menu Escape goes back one step, to the bar; from the bar with no menu open
        // it leaves for good, as a row below shows.
        QTest::newRow("Escape closes the menu, stays in the bar")
            << QStringList{"F10", "Right", "Down", "Escape"} << "Effect"
            << ""
            << "" << true;
        QTest::newRow("Right from an open menu opens the next")
            << QStringList{"F10", "Right", "Down", "Right"} << "Filenum"
            << "Filenum"
            << "昇順" << true;
        QTest::newRow("Escape leaves") << QStringList{"F10", "Right", "Escape"} << ""
                                       << ""
                                       << "" << false;
        QTest::newRow("F10 again leaves") << QStringList{"F10", "F10"} << ""
                                          << ""
                                          << "" << false;
        QTest::newRow("Alt again leaves") << QStringList{"Alt", "Alt"} << ""
                                          << ""
                                          << "" << false;
    }

    void menu_bar_answers_the_keyboard()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, highlighted);
        QFETCH(QString, openMenu);
        QFETCH(QString, menuItem);
        QFETCH(bool, barHasFocus);
        TForm1* f = form();
        // The second slider has the focus beforehand, so that leaving the bar can be seen to
        // return to this control and not just to the first one.
        ShowWithFocusOn(f->smp_r);
        Type(keys);
        QMenuBar* bar = f->menuBar();
        QCOMPARE(bar->activeAction() ? bar->activeAction()->text() : QString(), highlighted);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // menuAction is the item in the bar that opens the menu, so its text names the open menu.
        QCOMPARE(menu ? menu->menuAction()->text() : QString(), openMenu);
        QCOMPARE(menu && menu->activeAction() ? menu->activeAction()->text() : QString(), menuItem);
        QCOMPARE(bar->hasFocus(), barHasFocus);
        if (!menu && !barHasFocus)
            QCOMPARE(QApplication::focusWidget(), f->smp_r);
        // The captions stay as they are: no mnemonic was added.
        for (QAction* action : bar->actions())
            QVERIFY(!action->text().contains('&'));
        // Type sends keys to an open popup first, so a menu is not left open at the end of a row.
        if (menu)
            menu->close();
    }

    void keys_on_load_open_the_load_dialog_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("F10, Enter") << QStringList{"F10", "Enter"};
        QTest::newRow("F10, Down") << QStringList{"F10", "Down"};
        QTest::newRow("Alt, Down") << QStringList{"Alt", "Down"};
        QTest::newRow("back from Effect, Down") << QStringList{"F10", "Right", "Left", "Down"};
    }

    void keys_on_load_open_the_load_dialog()
    {
        QFETCH(QStringList, keys);
        ShowWithFocusOn(form()->TrackBar1);
        // An empty answer cancels the dialog at once: the test asks whether it opened, not what it
        // loads.
        answer_.reset();
        Type(keys);
        QCOMPARE(dialogSettings_, QStringList{"BMP *.BMP"});
    }

    void arrow_keys_still_move_a_focused_slider()
    {
        TForm1* f = form();
        ShowWithFocusOn(f->TrackBar1);
        Type({"Right", "Right"});
        // Two steps up from the start position of 1: without F10 or Alt before them the arrows
        // belong to the slider.
        QCOMPARE(f->TrackBar1->value(), 3);
        QCOMPARE(f->menuBar()->activeAction(), nullptr);
    }

    void run_from_the_keyboard_gives_the_focus_back_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("keys");  // empty: Run is clicked
        // Load, Effect, Filenum, Output, Run.
        const QStringList toRun{"F10", "Right", "Right", "Right", "Right"};
        QTest::newRow("sampling slider, Run chosen with Enter") << "smp_r" << toRun + QStringList{"Enter"};
        QTest::newRow("parameter slider, Run chosen with Enter") << "TrackBar1" << toRun + QStringList{"Enter"};
        QTest::newRow("sampling slider, Run chosen with Down") << "smp_r" << toRun + QStringList{"Down"};
        QTest::newRow("sampling slider, Run clicked") << "smp_r" << QStringList();
    }

    void run_from_the_keyboard_gives_the_focus_back()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, keys);
        const bool fromKeyboard = !keys.isEmpty();
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "keys.bmp"));
        TForm1* f = form();
        f->N6->trigger();
        f->TrackBar1->setValue(3);
        // Both sliders take a turn, so giving the focus to one fixed control after a run would
        // fail one of the rows.
        QWidget* focused = control == "smp_r" ? f->smp_r : f->TrackBar1;
        ShowWithFocusOn(focused);
        int frames = 0;
        QObject::connect(f, &TForm1::pictureShown, [&] { frames += f->isEnabled() ? 0 : 1; });
        if (fromKeyboard) {
            Type(keys);
        } else {
            QMenuBar* bar = f->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(f->Run1).center());
        }
        QVERIFY(frames > 0);
        QCOMPARE(shown_, QStringList());
        QVERIFY(f->isEnabled());
        // Disabling the window for the run takes the focus from its controls, so the window has to
        // give it back to the one that had it.
        QCOMPARE(QApplication::focusWidget(), focused);
        if (fromKeyboard)
            QCOMPARE(f->menuBar()->activeAction(), nullptr);  // the keyboard left the bar
    }

    void load_dialog_opens_in_the_folder_of_the_last_picture()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        answer_.reset();
        form()->load1->trigger();
        Load(WriteRunPicture(first.path(), "a.bmp"));
        answer_.reset();
        form()->load1->trigger();
        Load(WriteRunPicture(second.path(), "b.bmp"));
        Load((first.path() + "/not-there.bmp").toStdString());  // fails: the folder stays
        answer_.reset();
        form()->load1->trigger();
        // Six dialogs: the cancelled one and the Load of a.bmp open in the current folder, the
        // next two in a.bmp's folder, and the last two in b.bmp's, since the failed Load between
        // them changed nothing.
        QCOMPARE(dialogFolders_, (QStringList{QDir::currentPath(), QDir::currentPath(), first.path(), first.path(),
                                              second.path(), second.path()}));
        QCOMPARE(shown_.size(), 1);
    }

    // A stand-in for the desktop's launcher, first on the search path: it
    // writes the folder it was given to `asked`, then says `reason` on
    // standard error and ends with `status`.
    static void PlantLauncher(const QString& folder, const QString& asked, const QString& reason, int status)
    {
        // The name is the command the window looks for, so this script is found in place of a real
        // launcher once the folder is on the search path.
        QFile script(folder + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The first arg call fills %1 and %2 together, and the second fills %3; '%s' is no place
        // marker of QString and reaches the shell as written. printf adds no newline, so the file
        // holds exactly the folder's name.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2exit %3\n")
                         .arg(asked, reason.isEmpty() ? QString() : "echo \"" + reason + "\" >&2\n")
                         .arg(status)
                         .toUtf8());
        // Closing writes out what is still buffered, so the script is complete before it is
        // started.
        script.close();
        // A new file is not executable, and a search of the path passes over a file that cannot be
        // run.
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }

    void open_output_folder_shows_where_the_frames_go_data()
    {
        QTest::addColumn<bool>("launcher");  // false: no launcher on the search path at all
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("box");  // what the error box says after the folder's name; empty: no box
        QTest::newRow("shown") << true << "" << 0 << "";
        QTest::newRow("launcher finds no file manager")
            << true << "xdg-open: no method available for opening the folder" << 3
            << "the folder could not be opened: xdg-open: no method available for opening the folder";
        // With nothing on standard error the box falls back to the exit status, so the user still
        // gets a reason.
        QTest::newRow("launcher fails without a word")
            << true << "" << 4 << "the folder could not be opened: xdg-open ended with status 4";
        QTest::newRow("no launcher")
            << false << "" << 0 << "the folder could not be opened: the desktop's launcher xdg-open is not installed";
    }

    void open_output_folder_shows_where_the_frames_go()
    {
        QFETCH(bool, launcher);
        QFETCH(QString, reason);
        QFETCH(int, status);
        QFETCH(QString, box);
        QTemporaryDir bin;
        const QString asked = bin.path() + "/asked";
        if (launcher)
            PlantLauncher(bin.path(), asked, reason, status);
        const QByteArray path = qgetenv("PATH");
        // The new folder is the whole search path, so a launcher installed on the machine cannot
        // be found. The script still works there: it names /bin/sh in full and uses nothing but
        // the shell's own commands.
        qputenv("PATH", bin.path().toUtf8());
        // Puts the path back however the function is left; a failing QVERIFY or QCOMPARE returns
        // early, and later tests would otherwise run with the shortened path.
        struct RestorePath {
            QByteArray path;
            ~RestorePath() { qputenv("PATH", path); }
        } restore{path};

        TForm1* f = form();
        QCOMPARE(f->Output1->actions().last(), f->OutputFolder);
        QCOMPARE(f->OutputFolder->text(), QStringLiteral("Open output folder"));
        // A line sets it apart from the four ticks above it.
        QVERIFY(f->N7->isSeparator());
        QCOMPARE(f->N7->text(), QString());
        QVERIFY(!f->OutputFolder->isEnabled());
        QVERIFY(!f->OutputFolder->isEnabled());
        // No picture is loaded yet, so there is no folder to open and the disabled item must not
        // start the launcher.
        f->OutputFolder->trigger();
        QVERIFY(!QFile::exists(asked));

        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "out.bmp"));
        QVERIFY(f->OutputFolder->isEnabled());
        f->OutputFolder->trigger();
        if (box.isEmpty()) {
            // The launcher is a process of its own, so its file may be missing or incomplete at
            // first. ReadBytes gives no bytes for a missing file, and QTRY_COMPARE asks again
            // until the name is there.
            const auto askedFor = [&asked] {
                const std::vector<std::uint8_t> bytes = ReadBytes(asked);
                return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size()));
            };
            QTRY_COMPARE(askedFor(), dir.path());
        } else {
            // The window goes on while the launcher runs, so the box comes some time after the
            // trigger and has to be waited for.
            QTRY_COMPARE(shown_.size(), 1);
            QCOMPARE(shown_.front(), QStringLiteral("ぽにゃらん|") + dir.path() + ": " + box);
        }
        QCOMPARE(Q(form()->frameBasePath), dir.path() + "/out");
        QVERIFY(!f->OutputFolder->isChecked());
        if (box.isEmpty())
            QCOMPARE(shown_, QStringList());
    }

    void repeated_runs_keep_no_memory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer holds freed memory back: the resident size says nothing here");
#endif
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "again.bmp"));
        TForm1* f = form();
        f->N6->trigger();
        f->TrackBar1->setValue(3);
        // Paced at once: the test is about what a run leaves behind.
        f->Timer1->setInterval(1);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const auto residentKiB = [] {
            QFile statm("/proc/self/statm");
            if (!statm.open(QIODevice::ReadOnly))
                return qint64{-1};
            // The second field is the resident size in pages. If it were missing, value would give
            // an empty entry and the result 0, which the check of `before` catches.
            return statm.readAll().split(' ').value(1).toLongLong() * 4;  // pages of 4 KiB
        };
        const auto runs = [&](int count) {
            for (int i = 0; i < count; ++i) {
                f->Run1->trigger();
                // Handles the events that a run leaves queued, so that they do not pile up and
                // count as growth.
                QCoreApplication::processEvents();
            }
        };
        // The first runs fill caches that are made once and kept; the reading is taken after them,
        // so their size does not count.
        runs(10);
        const qint64 before = residentKiB();
        QVERIFY(before > 0);
        // With the bound of 600 KiB below, these 100 runs may keep 6 KiB each on average.
        runs(100);
        const qint64 after = residentKiB();
        QCOMPARE(shown_, QStringList());
        // Each run used to keep about 17 KiB of the style's drawings of the
        // sliders, 1.7 MiB over these runs.
        QVERIFY2(after - before < 600, qPrintable(QString("grew %1 KiB over 100 runs").arg(after - before)));
    }

    void run_that_cannot_write_a_frame_shows_the_error_after_restoring()
    {
        QTemporaryDir dir;
        Load(WriteRunPicture(dir.path(), "stop.bmp"));
        TForm1* f = form();
        f->N6->trigger();
        f->TrackBar1->setValue(3);
        f->smp_r->setValue(4);
        // A folder stands where the third frame must go.
        QVERIFY(QDir(dir.path()).mkdir("stop_002.bmp"));
        struct State {
            bool enabled;
            QColor color;
            bool restored;
        };
        std::optional<State> atError;
        // The state is read at the moment the box appears. After the trigger the window would look
        // restored in either order, so just a look from inside the hook proves that the restoring
        // came first.
        SetErrorBoxHookForTesting([&](const QString& caption, const QString& text) {
            shown_.append(caption + "|" + text);
            atError = State{f->isEnabled(), WindowColor(f),
                            Shows(f, form()->engine.pristineBitmap) &&
                                SamePixels(form()->engine.workBitmap, form()->engine.pristineBitmap)};
        });
        f->Run1->trigger();
        // The hook above refers to locals of this function, so the shared one goes back at once,
        // before a failing check can return.
        SetErrorBoxHookForTesting(
            [this](const QString& caption, const QString& text) { shown_.append(caption + "|" + text); });
        QCOMPARE(shown_.size(), 1);
        QVERIFY2(shown_.front().startsWith(QStringLiteral("ぽにゃらん|")), qPrintable(shown_.front()));
        QVERIFY2(shown_.front().contains(QStringLiteral("stop_002.bmp")), qPrintable(shown_.front()));
        QVERIFY(atError);
        QVERIFY(atError->enabled);
        QCOMPARE(atError->color, ButtonFace());
        QVERIFY(atError->restored);
        // FilesIn lists files and not folders, so the folder stop_002.bmp does not appear. The two
        // frames written before the failure stay.
        QCOMPARE(FilesIn(dir.path()), (QStringList{"stop.bmp", "stop_000.bmp", "stop_001.bmp"}));
        // Still usable: a press picks, and Run may start again.
        QTest::mousePress(f->Image1, Qt::LeftButton, {}, QPoint(1, 0));
        QCOMPARE(form()->engine.bgColor, RGBColor(200, 40, 10));
        QVERIFY(f->Run1->isEnabled());
    }
};

// Expands to the program's main, which builds the QApplication before the test object, so that the
// slots can create widgets.
PONYARAN_QTEST_MAIN(Unit1Test)

#include "Unit1Test.moc"
