// The window of fixed size that never shrinks below its client area.

#include "AppTestSupport.h"

#include "app/FixedSize.h"

#include <QMainWindow>
#include <QMenuBar>

// Gives a plain main window a client area and a menu bar, then reads back the sizes Qt holds for
// it.
class FixedSizeTest : public QObject {
    Q_OBJECT

private slots:
    void window_never_shrinks_below_its_client_area()
    {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.menuBar()->addAction(QStringLiteral("Load"));
        // The 100 x 100 is too small for the 412 x 213 client area, so the width must come out as
        // 412.
        FixWindowSize(&window, QSize(100, 100), QSize(412, 213));
        QCOMPARE(window.centralWidget()->minimumSize(), QSize(412, 213));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.width(), 412);
        QVERIFY(window.height() >= 213 + window.menuBar()->sizeHint().height());
    }
};

PONYARAN_QTEST_MAIN(FixedSizeTest)

#include "FixedSizeTest.moc"
