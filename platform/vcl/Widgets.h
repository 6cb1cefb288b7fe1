#pragma once

// Qt widgets behind the window classes, each forwarding what its class needs.
// Private to the window classes.

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <functional>

// The picture control: its image drawn unscaled from the top-left corner and
// clipped to the control.
class ImageWidget : public QWidget {
public:
    void SetImage(QImage image)
    {
        image_ = std::move(image);
        update();
    }
    const QImage& Image() const { return image_; }

    std::function<void(QMouseEvent*)> mousePressed;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, image_);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (mousePressed)
            mousePressed(event);
    }

private:
    QImage image_;
};

// A label that tells its control when its font changes, so that it can size
// itself to its text again.
class LabelWidget : public QLabel {
public:
    std::function<void()> fontChanged;

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && fontChanged)
            fontChanged();
    }
};

// A group box: an etched frame whose top edge runs through the middle of the
// caption's line, the caption drawn over it near the left. Controls placed
// just below the top edge sit inside the frame.
class GroupBoxWidget : public QWidget {
public:
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption)
    {
        caption_ = caption;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QRect frame = rect().adjusted(0, top, -2, -2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        if (caption_.isEmpty())
            return;
        const QRect text(8, 0, metrics.horizontalAdvance(caption_) + 2, metrics.height());
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter, caption_);
    }

private:
    QString caption_;
};

// A form's top-level window.
class FormWidget : public QMainWindow {
public:
    std::function<void()> closing;
    std::function<void()> frameMayHaveChanged;
    // A local file dropped on the window; drops are taken only while set.
    std::function<void(const QString& path)> fileDropped;
    // F10 pressed with no modifier, and no control took it.
    std::function<void()> menuKeyPressed;
    // The window system shows the window: each time it becomes visible on the screen.
    std::function<void()> cameOnScreen;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && menuKeyPressed) {
            event->accept();
            menuKeyPressed();
            return;
        }
        QMainWindow::keyPressEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The platform window tells when it is exposed; the widget is not told.
        if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() &&
            cameOnScreen)
            cameOnScreen();
        return QMainWindow::eventFilter(watched, event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (fileDropped && isEnabled() && !DroppedFile(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QString path = DroppedFile(event->mimeData());
        if (!fileDropped || !isEnabled() || path.isEmpty())
            return;
        event->acceptProposedAction();
        fileDropped(path);
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        if (closing)
            closing();
    }
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (QWindow* window = windowHandle(); window && !watchingWindow_) {
            window->installEventFilter(this);
            watchingWindow_ = true;
        }
        if (frameMayHaveChanged)
            frameMayHaveChanged();
    }
    void moveEvent(QMoveEvent* event) override
    {
        QMainWindow::moveEvent(event);
        if (frameMayHaveChanged)
            frameMayHaveChanged();
    }

private:
    // The first local file of a drop; empty when it holds none.
    static QString DroppedFile(const QMimeData* data)
    {
        if (data == nullptr)
            return {};
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
        return {};
    }

    bool watchingWindow_ = false;
};
