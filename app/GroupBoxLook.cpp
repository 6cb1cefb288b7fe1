#include "app/GroupBoxLook.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>

namespace {

class EtchedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -2, -2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        if (title().isEmpty())
            return;
        const QRect text(8, 0, metrics.horizontalAdvance(title()) + 2, metrics.height());
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter, title());
    }
};

}  // namespace

QGroupBox* NewGroupBox(const QString& title, QWidget* parent)
{
    return new EtchedGroupBox(title, parent);  // owned by `parent`
}
