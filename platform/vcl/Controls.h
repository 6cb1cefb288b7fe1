#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class TWinControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and buttons held during a mouse event.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A control: a rectangle inside its parent's client area, shown by one Qt
// widget. The widget belongs to the parent's widget once the control has a
// parent; the control deletes it when it is destroyed first.
class TControl : public TComponent {
public:
    ~TControl() override;

    // The widget that shows the control.
    QWidget* Widget() const { return widget_; }

    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    bool Enabled() const;
    virtual void SetEnabled(bool enabled);

    // A control paints its own background in Color once Color is set;
    // until then it shows its parent's colour through.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }

protected:
    // Takes the widget, which has no parent yet.
    TControl(TComponent* AOwner, QWidget* widget);
    virtual void ApplyColor();

private:
    friend class TWinControl;
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
};

// A control that holds other controls and may take the keyboard focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // The widget that the children's widgets are placed in.
    virtual QWidget* ClientWidget() const { return Widget(); }

    const std::vector<TControl*>& Controls() const { return controls_; }

    // Place in the tab order among the controls of the same parent.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }

    // The widgets that take the focus, in tab order, this one's first when
    // it takes the focus itself.
    std::vector<QWidget*> FocusChain() const;

protected:
    using TControl::TControl;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
};
