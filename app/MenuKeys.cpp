#include "app/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

// The application's style, except that the menu bar takes the keyboard: a
// lone Alt enters it, the arrow keys move in it, Enter and Down open a
// submenu. Qt's menu bar does all of that itself once its style asks for it.
class MenuBarKeyStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Some styles mark a menu bar item only while its menu is open. While
    // the keyboard is in the bar (the bar has the focus), the item it is on
    // is drawn as the open one is, so that the user sees where it is.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem keyboardItem = *item;
                keyboardItem.state |= State_Sunken;
                QProxyStyle::drawControl(element, &keyboardItem, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// F10 on the window does what a lone Alt does; Down on a command item of the
// bar (Load, Run) carries it out, as Enter does, where Qt's bar would only
// open a submenu.
class MenuKeys : public QObject {
public:
    explicit MenuKeys(QMainWindow* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier)
            return false;
        QMenuBar* bar = window_->menuBar();
        if (watched == window_ && key->key() == Qt::Key_F10) {
            ToggleBar(bar);
            return true;
        }
        QAction* item = bar->activeAction();
        if (watched == bar && key->key() == Qt::Key_Down && item && !item->menu()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &enter);
            return true;
        }
        return false;
    }

private:
    void ToggleBar(QMenuBar* bar)
    {
        // The bar watches the window for the Alt key announced and then
        // released with nothing between, and enters (or leaves) its keyboard
        // mode with its first item highlighted. A key event reports the
        // modifier state after its key: Alt pressed alone reads as Alt held.
        if (!bar->isVisible() || !window_->isEnabled())
            return;
        QKeyEvent announce(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &announce);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(window_, &release);
    }

    QMainWindow* window_;
};

}  // namespace

void AnswerMenuKeys(QMainWindow* window)
{
    // The style lives as long as the application, past every window.
    static QPointer<QStyle> style;
    if (!style) {
        style = new MenuBarKeyStyle(QApplication::style()->name());
        style->setParent(QCoreApplication::instance());
    }
    QMenuBar* bar = window->menuBar();
    // In the window, as on the desktop this tool was made for, never in a
    // global menu of the desktop.
    bar->setNativeMenuBar(false);
    bar->setStyle(style);
    auto* keys = new MenuKeys(window);  // owned by the window
    window->installEventFilter(keys);
    bar->installEventFilter(keys);
}
