#include "platform/vcl/Controls.h"

#include "platform/vcl/QtBridge.h"

#include <QPixmapCache>
#include <QWidget>

#include <algorithm>

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget) {}

TControl::~TControl()
{
    if (parent_) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The parent's widget may have deleted this widget already; the guarded
    // pointer is empty then.
    delete widget_.data();
}

int TControl::Left() const
{
    return widget_->x();
}

int TControl::Top() const
{
    return widget_->y();
}

int TControl::Width() const
{
    return widget_->width();
}

int TControl::Height() const
{
    return widget_->height();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent_ == parent)
        return;
    if (parent_) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    // The widget keeps its place; the new parent's font may resize it.
    widget_->setParent(parent ? parent->ClientWidget() : nullptr);
    if (parent) {
        parent->controls_.push_back(this);
        widget_->show();
    }
}

bool TControl::Enabled() const
{
    return widget_->isEnabled();
}

void TControl::SetEnabled(bool enabled)
{
    widget_->setEnabled(enabled);
}

void TControl::SetColor(TColor color)
{
    if (!parentColor_ && color == color_)
        return;
    color_ = color;
    parentColor_ = false;
    ApplyColor();
    // The style keeps what it has drawn (slider grooves, handles) in the
    // process-wide pixmap cache, keyed by the palette it was drawn with, and
    // every palette set here is a new key. The pixmaps of the former colours
    // could never be used again: without this every run, which turns the
    // window black and back, would leave two sets of them behind.
    QPixmapCache::clear();
}

void TControl::ApplyColor()
{
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ToQColor(color_));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

TWinControl::~TWinControl()
{
    for (TControl* child : controls_)
        child->parent_ = nullptr;
}

std::vector<QWidget*> TWinControl::FocusChain() const
{
    std::vector<QWidget*> chain;
    if (Widget()->focusPolicy() & Qt::TabFocus)
        chain.push_back(Widget());
    std::vector<TWinControl*> children;
    for (TControl* control : controls_)
        if (auto* child = dynamic_cast<TWinControl*>(control))
            children.push_back(child);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (const TWinControl* child : children) {
        const std::vector<QWidget*> sub = child->FocusChain();
        chain.insert(chain.end(), sub.begin(), sub.end());
    }
    return chain;
}
