#include "app/FixedSize.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace {

// Sets the fixed size again whenever the window system may have framed the
// window anew.
class FixedSize : public QObject {
public:
    FixedSize(QMainWindow* window, QSize outer, QSize client)
        : QObject(window),
          window_(window),
          outer_(outer),
          client_(client)
    {
    }

    void Apply()
    {
        // Until the window system has framed the shown window its frame
        // counts as nothing.
        const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
        const int width = std::max(outer_.width() - frame.width(), client_.width());
        QMenuBar* bar = window_->menuBar();
        const int menuHeight = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
        const int height = std::max(outer_.height() - frame.height(), client_.height() + menuHeight);
        if (window_->centralWidget())
            window_->centralWidget()->setMinimumSize(client_);
        if (window_->minimumSize() != QSize(width, height) || window_->maximumSize() != QSize(width, height))
            window_->setFixedSize(width, height);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Move)
            Apply();
        return false;
    }

private:
    QMainWindow* window_;
    QSize outer_;
    QSize client_;
};

}  // namespace

void FixWindowSize(QMainWindow* window, QSize outer, QSize client)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    auto* size = new FixedSize(window, outer, client);  // owned by the window
    window->installEventFilter(size);
    size->Apply();
}
