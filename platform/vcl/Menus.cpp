/*
 * Keeps a tree of menu items and mirrors it into Qt actions, submenus and a menu bar. The items'
 * own fields rule, and Sync copies them into the action. Changes of structure or grouping climb to
 * the root item and have its TMainMenu lay out the whole bar again; before AttachTo has supplied a
 * bar they only change the fields. A chosen action first gets its tick restored from the fields,
 * then runs OnClick through the application's guarded handler call.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(std::make_unique<QAction>())
{
    QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
        // Qt may have ticked the action already; the item's own state rules.
        if (parent_)
            parent_->SyncGroup();
        else
            Sync();
        Click();
    });
    Sync();
}

TMenuItem::~TMenuItem()
{
    // Unlinks both ways, so that neither the parent's list nor a child's parent_ keeps pointing
    // here. The children are not deleted.
    if (parent_) {
        auto& siblings = parent_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
}

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Sync();
}

void TMenuItem::SetChecked(bool checked)
{
    checked_ = checked;
    // The siblings' flags are cleared before any action is touched; SyncGroup then carries the
    // whole change to Qt in a safe order.
    if (checked && radioItem_ && parent_) {
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
                sibling->checked_ = false;
        parent_->SyncGroup();
    } else {
        Sync();
    }
}

void TMenuItem::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Sync();
}

void TMenuItem::SetRadioItem(bool radioItem)
{
    radioItem_ = radioItem;
    // Membership of a Qt group is decided only in BuildSubmenu, so a Sync would not be enough.
    Rebuild();
}

void TMenuItem::SetGroupIndex(int groupIndex)
{
    groupIndex_ = groupIndex;
    Rebuild();
}

void TMenuItem::Add(TMenuItem* item)
{
    // An item has one parent at a time; adding it again to the same parent moves it to the end.
    if (item->parent_) {
        auto& siblings = item->parent_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    }
    item->parent_ = this;
    items_.push_back(item);
    Rebuild();
}

void TMenuItem::Click()
{
    if (!enabled_ || !OnClick)
        return;
    Application->CallHandler([this] { OnClick(this); });
}

QAction* TMenuItem::Action() const
{
    // Once the item has a submenu, the submenu's own action replaces action_ for good.
    return menu_ ? menu_->menuAction() : action_.get();
}

void TMenuItem::Sync()
{
    QAction* action = Action();
    // A separator shows no text: some styles would draw it beside the line.
    const bool separator = caption_ == "-";
    action->setText(separator ? QString() : ToQString(caption_));
    action->setSeparator(separator);
    action->setEnabled(enabled_);
    // A plain item is checkable only while ticked, so Qt does not tick it by itself when it is
    // chosen.
    action->setCheckable(radioItem_ || checked_);
    action->setChecked(checked_);
}

void TMenuItem::SyncGroup()
{
    // Untick first, so that an exclusive Qt group never holds two ticks.
    for (TMenuItem* item : items_)
        if (!item->checked_)
            item->Sync();
    for (TMenuItem* item : items_)
        if (item->checked_)
            item->Sync();
}

QActionGroup* TMenuItem::GroupFor(int groupIndex)
{
    std::unique_ptr<QActionGroup>& group = groups_[groupIndex];
    if (!group) {
        group = std::make_unique<QActionGroup>(nullptr);
        // Exclusive, yet the ticked item can be unticked, leaving a group with no tick.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    return group.get();
}

TMainMenu* TMenuItem::Menu() const
{
    // Only a root item carries mainMenu_, so an item outside any main menu yields null and Rebuild
    // does nothing.
    const TMenuItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item->mainMenu_;
}

void TMenuItem::Rebuild()
{
    if (TMainMenu* menu = Menu())
        menu->Rebuild();
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), root_(std::make_unique<TMenuItem>(nullptr))
{
    root_->mainMenu_ = this;
}

TMainMenu::~TMainMenu() = default;

void TMainMenu::AttachTo(QMenuBar* bar)
{
    bar_ = bar;
    Rebuild();
}

void TMainMenu::Rebuild()
{
    // The whole tree is laid out again: menus are small and change only
    // while the form is built.
    if (!bar_)
        return;
    bar_->clear();
    for (TMenuItem* item : root_->items_) {
        // Must come before Action(), since building the submenu changes which action stands for
        // the item.
        if (!item->items_.empty())
            BuildSubmenu(item);
        bar_->addAction(item->Action());
    }
    root_->SyncGroup();
}

void TMainMenu::BuildSubmenu(TMenuItem* item)
{
    if (!item->menu_) {
        item->menu_ = std::make_unique<QMenu>();
        // Caption and state went to action_ until now; the new submenu's action needs them too.
        item->Sync();
    }
    QMenu* menu = item->menu_.get();
    // The actions belong to the items, not to this menu, so clearing only takes them out.
    menu->clear();
    menu->setFont(bar_->font());
    for (TMenuItem* child : item->items_) {
        if (!child->items_.empty())
            BuildSubmenu(child);
        QAction* action = child->Action();
        // The radio flag or group index may have changed since the last layout, so the old group
        // is always left first.
        if (QActionGroup* old = action->actionGroup())
            old->removeAction(action);
        if (child->radioItem_)
            item->GroupFor(child->groupIndex_)->addAction(action);
        menu->addAction(action);
    }
    item->SyncGroup();
}
