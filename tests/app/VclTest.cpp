// The window classes under the offscreen platform.

#include "AppTestSupport.h"

#include "platform/vcl/Vcl.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

// Drives the window classes on real Qt widgets and compares what a control reports with what its
// widget holds. Before a test, init() builds a new form and routes error boxes into shown_; the
// test then gives that form controls and menus, moves them through setters, Qt actions or
// simulated mouse presses, and counts what the handlers saw. Qt Test finds the tests as private
// slots, and a slot whose name ends in _data supplies the rows for the slot of the same name
// without it. Handlers capture locals of their test by reference, so events must be raised while
// that test still runs.
Q_DECLARE_METATYPE(TMouseButton)

class VclTest : public QObject {
    Q_OBJECT

private:
    // Passed as owner to the controls, menus and timers that the tests make with new and don't
    // delete themselves. A new form per test keeps a colour, a size or a menu from leaking into
    // the next one.
    std::unique_ptr<TForm> form_;
    QStringList shown_;  // "caption|text" of every error box

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row can't
    // see the form or the errors of the row before it.
    void init()
    {
        form_ = std::make_unique<TForm>(nullptr);
        shown_.clear();
        // With the hook in place an error is recorded instead of opening a modal box, which would
        // block the test until something closed it. One test takes the hook out to see the real
        // box; it is set again here before the next.
        Application->SetMessageBoxHookForTesting([this](const std::string& caption, const std::string& text) {
            shown_.append(QString::fromStdString(caption + "|" + text));
        });
    }

    // Runs after a failed check too. The locals that the handlers captured are already gone here,
    // so destroying the form must not raise events.
    void cleanup() { form_.reset(); }

    // --- TTrackBar ---------------------------------------------------------

    void trackbar_raises_on_change_for_every_move_data()
    {
        QTest::addColumn<int>("newMin");
        QTest::addColumn<int>("newMax");
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<int>("changes");
        // Start: 1 .. 16 at 12.
        QTest::newRow("range keeps the position") << 1 << 16 << 12 << 0;
        // SetMin(1) changes nothing; SetMax(3) then leaves 12 outside the range, so the position
        // drops to 3 and one change is raised.
        QTest::newRow("smaller maximum pulls it down") << 1 << 3 << 3 << 1;
        QTest::newRow("larger minimum pushes it up") << 14 << 16 << 14 << 1;
        // 20 is compared with the maximum of 16 still in force, so SetMin leaves the range alone;
        // SetMax(16) then repeats the old value and the count stays 0.
        QTest::newRow("minimum above the maximum is ignored") << 20 << 16 << 12 << 0;
        QTest::newRow("maximum below the minimum is ignored") << 1 << 0 << 12 << 0;
    }

    void trackbar_raises_on_change_for_every_move()
    {
        QFETCH(int, newMin);
        QFETCH(int, newMax);
        QFETCH(int, expectedPosition);
        QFETCH(int, changes);
        auto* bar = new TTrackBar(form_.get());
        bar->SetParent(form_.get());
        bar->SetMin(1);
        bar->SetMax(16);
        bar->SetPosition(12);
        int raised = 0;
        // Attached after the set-up, so the moves made to reach 12 are not counted. A failed
        // QCOMPARE in here leaves just the lambda, but the test is still marked as failed.
        bar->OnChange = [&](TObject* sender) {
            QCOMPARE(sender, static_cast<TObject*>(bar));
            ++raised;
        };
        bar->SetMin(newMin);
        bar->SetMax(newMax);
        QCOMPARE(bar->Position(), expectedPosition);
        QCOMPARE(raised, changes);
        // The slider has a value and range of its own, so they are read back as well: a refused or
        // clamped value must not leave the two apart.
        auto* slider = static_cast<QSlider*>(bar->Widget());
        QCOMPARE(slider->value(), bar->Position());
        QCOMPARE(slider->minimum(), bar->Min());
        QCOMPARE(slider->maximum(), bar->Max());
    }

    void trackbar_follows_the_user()
    {
        auto* bar = new TTrackBar(form_.get());
        bar->SetParent(form_.get());
        bar->SetMin(1);
        bar->SetMax(8);
        int raised = 0;
        bar->OnChange = [&](TObject*) { ++raised; };
        // Enters through the widget and not through SetPosition(), which covers the way back from
        // Qt's signal to Position() and OnChange. One move must give one event, with no second one
        // from an echo into the slider.
        static_cast<QSlider*>(bar->Widget())->setValue(5);  // as a drag does
        QCOMPARE(bar->Position(), 5);
        QCOMPARE(raised, 1);
    }

    void trackbar_shows_ticks_below_at_its_frequency()
    {
        auto* bar = new TTrackBar(form_.get());
        bar->SetFrequency(1);
        bar->SetTickMarks(TTickMark::tmBottomRight);
        auto* slider = static_cast<QSlider*>(bar->Widget());
        QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
        QCOMPARE(slider->tickInterval(), 1);
    }

    // --- TLabel ------------------------------------------------------------

    void label_sizes_itself_to_its_text_data()
    {
        QTest::addColumn<bool>("rightAligned");
        QTest::newRow("left-aligned keeps its left edge") << false;
        QTest::newRow("right-aligned keeps its right edge") << true;
    }

    void label_sizes_itself_to_its_text()
    {
        QFETCH(bool, rightAligned);
        auto* label = new TLabel(form_.get());
        label->SetBounds(110, 16, 4, 12);
        if (rightAligned)
            label->SetAlignment(TAlignment::taRightJustify);
        label->SetParent(form_.get());
        // Both edges are taken after the alignment and the parent are set, so the checks below see
        // just the move that the caption causes. With a right edge at 114 and a text 28 pixels
        // wide, a right-aligned label has to start at 86.
        const int left = label->Left();
        const int right = label->Left() + label->Width();
        label->SetCaption("4097");
        const QFontMetrics metrics(label->Widget()->font());
        QCOMPARE(label->Width(), metrics.horizontalAdvance(QStringLiteral("4097")));
        QCOMPARE(label->Height(), metrics.height());
        if (rightAligned)
            QCOMPARE(label->Left() + label->Width(), right);
        else
            QCOMPARE(label->Left(), left);
        // An empty caption measures as one space, so the label doesn't shrink to nothing.
        label->SetCaption("");
        QCOMPARE(label->Width(), metrics.horizontalAdvance(QStringLiteral(" ")));
    }

    // A label without a colour of its own leaves its background unfilled and lets the form show
    // through; SetColor() turns the filling on. Both labels sit on the same black form, so the
    // difference comes from that call alone.
    void label_paints_its_own_colour_once_set()
    {
        form_->SetColor(clBlack);
        auto* plain = new TLabel(form_.get());
        plain->SetParent(form_.get());
        auto* coloured = new TLabel(form_.get());
        coloured->SetParent(form_.get());
        coloured->SetColor(RGBColor(0x12, 0x34, 0x56));
        QVERIFY(!plain->Widget()->autoFillBackground());
        QVERIFY(coloured->Widget()->autoFillBackground());
        QCOMPARE(coloured->Widget()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
        coloured->Font()->SetColor(clRed);
        QCOMPARE(coloured->Widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    // --- TImage ------------------------------------------------------------

    void image_keeps_a_copy_of_the_picture()
    {
        auto* image = new TImage(form_.get());
        TBitmap source;
        source.Create(3, 2);
        source.Canvas().Pixels(1, 1, clRed);
        image->Picture()->SetBitmap(source);
        // Written after SetBitmap(): if the image shared its pixels with the source, the check
        // below would find white.
        source.Canvas().Pixels(1, 1, clWhite);
        QCOMPARE(image->Picture()->Bitmap().Canvas().Pixels(1, 1), clRed);
    }

    void image_draws_unscaled_from_the_top_left_and_clipped()
    {
        auto* image = new TImage(form_.get());
        image->SetBounds(0, 0, 192, 192);
        image->SetParent(form_.get());
        TBitmap source;
        // Wider than the image on purpose. Drawn unscaled, column 191 lies at the right edge with
        // red 191; squeezed to fit, a column near 299 would lie there, whose red is cut to 8 bits
        // and gives about 43.
        source.Create(300, 2);
        for (int x = 0; x < 300; ++x)
            source.Canvas().Pixels(x, 0, RGBColor(static_cast<std::uint8_t>(x), 0, 0));
        // Tells stretching in height apart: a two-row picture stretched over 192 rows would still
        // show row 0, black at this column, at y = 1.
        source.Canvas().Pixels(0, 1, clWhite);
        image->Picture()->SetBitmap(source);
        const QImage shown = image->Widget()->grab().toImage();
        QCOMPARE(shown.size(), QSize(192, 192));
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(0, 0, 0));
        QCOMPARE(QColor(shown.pixel(191, 0)), QColor(191, 0, 0));
        QCOMPARE(QColor(shown.pixel(0, 1)), QColor(255, 255, 255));
    }

    void image_reports_presses_of_every_button_data()
    {
        QTest::addColumn<Qt::MouseButton>("qtButton");
        // A column type must be known to Qt's metatype system, which is why TMouseButton is
        // declared to it near the top.
        QTest::addColumn<TMouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton << TMouseButton::mbLeft;
        QTest::newRow("right") << Qt::RightButton << TMouseButton::mbRight;
        QTest::newRow("middle") << Qt::MiddleButton << TMouseButton::mbMiddle;
    }

    void image_reports_presses_of_every_button()
    {
        QFETCH(Qt::MouseButton, qtButton);
        QFETCH(TMouseButton, button);
        auto* image = new TImage(form_.get());
        image->SetBounds(4, 4, 192, 192);
        image->SetParent(form_.get());
        int calls = 0;
        image->OnMouseDown = [&](TObject* sender, TMouseButton pressed, TShiftState shift, int X, int Y) {
            ++calls;
            QCOMPARE(sender, static_cast<TObject*>(image));
            QCOMPARE(pressed, button);
            QVERIFY((shift & ssShift) != 0);
            // Coordinates count from the image's own corner. The image sits at (4, 4), so
            // positions relative to the form would arrive as 21 and 9.
            QCOMPARE(X, 17);
            QCOMPARE(Y, 5);
        };
        QTest::mousePress(image->Widget(), qtButton, Qt::ShiftModifier, QPoint(17, 5));
        QCOMPARE(calls, 1);
    }

    // --- handlers and errors ----------------------------------------------

    void handler_errors_stop_at_the_event_data()
    {
        // Picks what the handler throws: 0 the classes' own Exception, 1 Abort(), 2 a standard
        // exception. An empty expected text stands for no box at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("platform error shows its message") << 0 << "ぽにゃらん|face.bmp: cannot be read";
        QTest::newRow("abort shows nothing") << 1 << "";
        QTest::newRow("other errors show too") << 2 << "ぽにゃらん|bad thing";
    }

    void handler_errors_stop_at_the_event()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        auto* menu = new TMainMenu(form_.get());
        auto* item = new TMenuItem(form_.get());
        item->SetCaption("Load");
        menu->Items()->Add(item);
        form_->SetMenu(menu);
        bool after = false;
        item->OnClick = [&](TObject*) {
            if (kind == 0)
                throw Exception("face.bmp: cannot be read");
            if (kind == 1)
                Abort();
            throw std::runtime_error("bad thing");
            after = true;
        };
        item->Action()->trigger();  // returns: nothing crosses Qt's dispatch
        QVERIFY(!after);
        QCOMPARE(shown_, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void error_box_has_an_error_icon_the_message_and_the_title()
    {
        Application->SetMessageBoxHookForTesting(nullptr);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Queued before ShowException(), whose modal loop doesn't return until the box is closed.
        // The timer fires inside that loop, copies what the box shows and accepts it; queued
        // afterwards, it would not get its turn.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        Application->ShowException(Exception("face.bmp: the file ends inside the pixel data"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("ぽにゃらん"));
        QCOMPARE(text, QStringLiteral("face.bmp: the file ends inside the pixel data"));
    }

    void error_in_a_nested_handler_ends_the_outer_one()
    {
        auto* menu = new TMainMenu(form_.get());
        auto* item = new TMenuItem(form_.get());
        menu->Items()->Add(item);
        form_->SetMenu(menu);
        auto* bar = new TTrackBar(form_.get());
        bar->SetMin(1);
        bar->SetMax(16);
        bar->SetPosition(16);
        // Attached after the bar is set up, since a move made by the set-up could otherwise throw
        // outside the click.
        bar->OnChange = [](TObject*) { throw Exception("moved"); };
        bool after = false;
        item->OnClick = [&](TObject*) {
            // Pulls the position from 16 to 3, which raises OnChange inside this call. The
            // exception leaves through SetMax() into the click handler, so the line after it must
            // not run.
            bar->SetMax(3);
            after = true;
        };
        item->Action()->trigger();
        QVERIFY(!after);
        // One entry, not two: the error is shown once, where the outer event ends.
        QCOMPARE(shown_, QStringList{"ぽにゃらん|moved"});
    }

    void error_in_a_handler_run_by_a_nested_loop_is_shown_there()
    {
        // A handler dispatched while another waits for events is an event of
        // its own: its error is shown and the waiting handler goes on.
        auto* timer = new TTimer(form_.get());
        timer->SetInterval(10);
        timer->OnTimer = [&](TObject*) {
            // Switched off before the throw. This is what ends the waiting loop in the click
            // handler, and it keeps a second tick from adding another entry to shown_.
            timer->SetEnabled(false);
            throw Exception("tick");
        };
        auto* menu = new TMainMenu(form_.get());
        auto* item = new TMenuItem(form_.get());
        menu->Items()->Add(item);
        form_->SetMenu(menu);
        bool finished = false;
        item->OnClick = [&](TObject*) {
            while (timer->Enabled())
                Application->HandleMessage();
            finished = true;
        };
        item->Action()->trigger();
        QVERIFY(finished);
        QCOMPARE(shown_, QStringList{"ぽにゃらん|tick"});
    }

    void handle_message_waits_for_the_next_event()
    {
        // Clears events that are already waiting, so that they don't count as wake-ups below.
        Application->ProcessMessages();
        bool fired = false;
        QTimer::singleShot(150, [&] { fired = true; });
        int calls = 0;
        while (!fired) {
            Application->HandleMessage();
            ++calls;
        }
        // Waiting, not polling: a handful of wake-ups in 150 ms, not thousands.
        QVERIFY2(calls < 20, qPrintable(QString::number(calls)));
    }

    // --- TTimer -------------------------------------------------------------

    void timer_ticks_while_enabled()
    {
        auto* timer = new TTimer(form_.get());
        int ticks = 0;
        timer->SetInterval(20);
        timer->OnTimer = [&](TObject*) { ++ticks; };
        // Runs the event loop until three ticks have come, about 60 ms, and fails if they don't
        // come within Qt's time limit. The timer was not switched on here, so it must start
        // enabled.
        QTRY_VERIFY(ticks >= 3);
        timer->SetEnabled(false);
        const int stopped = ticks;
        // Room for about four more ticks at 20 ms, enough for a timer that is still running to
        // show itself.
        QTest::qWait(80);
        QCOMPARE(ticks, stopped);
    }

    // --- menus --------------------------------------------------------------

    void radio_items_tick_within_their_submenu()
    {
        auto* menu = new TMainMenu(form_.get());
        auto* effect = new TMenuItem(form_.get());
        auto* numbering = new TMenuItem(form_.get());
        menu->Items()->Add(effect);
        menu->Items()->Add(numbering);
        std::vector<TMenuItem*> effects, orders;
        for (int i = 0; i < 3; ++i) {
            effects.push_back(new TMenuItem(form_.get()));
            effects.back()->SetRadioItem(true);
            effect->Add(effects.back());
        }
        for (int i = 0; i < 2; ++i) {
            orders.push_back(new TMenuItem(form_.get()));
            orders.back()->SetRadioItem(true);
            numbering->Add(orders.back());
        }
        form_->SetMenu(menu);
        effects[0]->SetChecked(true);
        orders[0]->SetChecked(true);
        // Takes the tick from effects[0] but not from orders[0]: items exclude one another within
        // their parent item, not across the whole menu.
        effects[2]->SetChecked(true);
        QVERIFY(!effects[0]->Checked());
        QVERIFY(effects[2]->Checked());
        QVERIFY(orders[0]->Checked());
        for (TMenuItem* item : effects)
            QCOMPARE(item->Action()->isChecked(), item->Checked());
        QCOMPARE(effect->Action()->menu()->actions().size(), 3);
    }

    void choosing_an_item_leaves_the_tick_to_its_handler()
    {
        auto* menu = new TMainMenu(form_.get());
        auto* sub = new TMenuItem(form_.get());
        menu->Items()->Add(sub);
        auto* first = new TMenuItem(form_.get());
        auto* second = new TMenuItem(form_.get());
        first->SetRadioItem(true);
        second->SetRadioItem(true);
        sub->Add(first);
        sub->Add(second);
        form_->SetMenu(menu);
        first->SetChecked(true);
        int clicks = 0;
        second->OnClick = [&](TObject* sender) {
            QCOMPARE(sender, static_cast<TObject*>(second));
            ++clicks;
        };
        // Qt flips the tick of a checkable action by itself when it is triggered, so the item has
        // to put the action back. The checks below read the item and its action separately, as
        // either could go wrong alone.
        second->Action()->trigger();
        QCOMPARE(clicks, 1);
        QVERIFY(first->Checked());
        QVERIFY(!second->Checked());
        QVERIFY(first->Action()->isChecked());
        QVERIFY(!second->Action()->isChecked());
    }

    // Tries both ways in. Qt ignores trigger() on a disabled action, but Click() is called
    // directly and has to look at the state itself.
    void disabled_item_does_nothing()
    {
        auto* item = new TMenuItem(form_.get());
        int clicks = 0;
        item->OnClick = [&](TObject*) { ++clicks; };
        item->SetEnabled(false);
        item->Click();
        item->Action()->trigger();
        QCOMPARE(clicks, 0);
        QVERIFY(!item->Action()->isEnabled());
    }

    // --- TForm --------------------------------------------------------------

    void form_is_fixed_with_only_a_close_box()
    {
        form_->SetClientWidth(412);
        form_->SetClientHeight(213);
        form_->SetWidth(420);
        form_->SetHeight(259);
        form_->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form_->Widget()));
        const Qt::WindowFlags flags = form_->Widget()->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(form_->Widget()->minimumSize(), form_->Widget()->maximumSize());
        QCOMPARE(form_->Width(), 420);
        QCOMPARE(form_->Height(), 259);
    }

    void form_never_shrinks_below_its_client_area()
    {
        auto* menu = new TMainMenu(form_.get());
        auto* item = new TMenuItem(form_.get());
        item->SetCaption("Load");
        menu->Items()->Add(item);
        form_->SetMenu(menu);
        form_->SetClientWidth(412);
        form_->SetClientHeight(213);
        // Both values are smaller than the client area, so they must give way to it. The height
        // also has to leave room for the menu bar on top of the 213 client rows.
        form_->SetWidth(100);
        form_->SetHeight(100);
        QCOMPARE(form_->ClientWidth(), 412);
        QCOMPARE(form_->ClientHeight(), 213);
        QVERIFY(form_->Height() >= 213 + form_->MenuBar()->sizeHint().height());
    }

    void form_colour_paints_the_client_area()
    {
        form_->SetColor(clBlack);
        QCOMPARE(form_->Color(), clBlack);
        QCOMPARE(form_->ClientWidget()->palette().color(QPalette::Window), QColor(0, 0, 0));
        // A system colour, not a fixed one: it is looked up in the application's palette, so the
        // expected value is read from there too.
        form_->SetColor(clBtnFace);
        QCOMPARE(form_->ClientWidget()->palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Button));
    }

    // --- TOpenDialog -------------------------------------------------------

    void open_dialog_lists_bitmaps_whatever_their_case_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("wildcard alone") << QString();
        QTest::newRow("with a file-type list") << QStringLiteral("BMP pictures|*.bmp|PNG pictures|*.png|All files|*");
    }

    void open_dialog_lists_bitmaps_whatever_their_case()
    {
        QFETCH(QString, filter);
        QTemporaryDir folder;
        // Three spellings of the bitmap extension that must be listed and two names that must not.
        // face.png shares its stem with face.bmp, so the extension has to decide.
        for (const char* name : {"face.bmp", "LOUD.BMP", "Mixed.Bmp", "note.txt", "face.png"}) {
            QFile file(folder.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TOpenDialog dialog(nullptr);
        dialog.SetDefaultExt("BMP");
        dialog.SetFileName("*.BMP");
        dialog.SetFilter(filter.toStdString());
        std::unique_ptr<QFileDialog> qt = dialog.CreateDialog();
        qt->setDirectory(folder.path());
        QCOMPARE(qt->defaultSuffix(), QStringLiteral("BMP"));
        // These are object names inside Qt's own file dialog, so the lookup works as long as
        // CreateDialog() doesn't hand the work to the system's native dialog.
        auto* nameBox = qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox);
        QCOMPARE(nameBox->text(), QStringLiteral("*.BMP"));
        auto* list = qt->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        auto listed = [&] {
            QStringList names;
            QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                names.append(model->index(row, 0, list->rootIndex()).data().toString());
            names.sort();
            return names;
        };
        // Polled, because Qt's file model reads the folder in the background. The sort is
        // case-sensitive and puts capitals first, hence LOUD, Mixed, face; the parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        QTRY_COMPARE(listed(), (QStringList{"LOUD.BMP", "Mixed.Bmp", "face.bmp"}));
    }
};

PONYARAN_QTEST_MAIN(VclTest)

#include "VclTest.moc"
