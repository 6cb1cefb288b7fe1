/*
 * Connects labels and group boxes to their Qt widgets. A label measures its text with the widget's
 * font and resizes itself through AdjustBounds, which a new caption, a font change in the widget
 * or switching AutoSize on sets off. Its own TFont supplies only the colour, written into the
 * widget's palette.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/QtBridge.h"
#include "platform/vcl/Widgets.h"

#include <QFontMetrics>

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new LabelWidget)
{
    auto* label = static_cast<LabelWidget*>(Widget());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->fontChanged = [this] { AdjustBounds(); };
    // Any change to the label's TFont reapplies the colour alone; a changed size reaches the label
    // through fontChanged above.
    font_.BindView([this] { ApplyFontColor(); });
    ApplyFontColor();
    AdjustBounds();
}

void TLabel::SetCaption(const std::string& caption)
{
    caption_ = caption;
    static_cast<QLabel*>(Widget())->setText(ToQString(caption));
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == TAlignment::taRightJustify)
        horizontal = Qt::AlignRight;
    else if (alignment == TAlignment::taCenter)
        horizontal = Qt::AlignHCenter;
    static_cast<QLabel*>(Widget())->setAlignment(horizontal | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    const QFontMetrics metrics(Widget()->font());
    // A space keeps an empty label from shrinking to zero width.
    const QString text = caption_.empty() ? QStringLiteral(" ") : ToQString(caption_);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    int left = Left();
    // Uses the old width, so it must run before SetBounds: at left 100 and width 40, a new width
    // of 60 gives left 80, and the right edge stays at 140.
    if (alignment_ == TAlignment::taRightJustify)
        left = Left() + Width() - width;
    SetBounds(left, Top(), width, height);
}

void TLabel::ApplyFontColor()
{
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font_.Color()));
    Widget()->setPalette(palette);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new GroupBoxWidget) {}

std::string TGroupBox::Caption() const
{
    return FromQString(static_cast<GroupBoxWidget*>(Widget())->Caption());
}

void TGroupBox::SetCaption(const std::string& caption)
{
    static_cast<GroupBoxWidget*>(Widget())->SetCaption(ToQString(caption));
}
