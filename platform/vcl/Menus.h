#pragma once

#include "platform/vcl/Classes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class TMainMenu;

// An item of a menu: a command, or a submenu when it holds items; the
// caption "-" makes it a separator line. Radio
// items of one submenu with the same GroupIndex form a group: ticking one
// unticks the others. Choosing an item does not tick it; its OnClick does
// that where it wants to.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool radioItem);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex);

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const { return parent_; }

    // What choosing the item does: raises OnClick.
    void Click();

    // The Qt action that stands for the item in its menu or the menu bar.
    QAction* Action() const;

    TNotifyEvent OnClick;

private:
    friend class TMainMenu;

    void Sync();
    void SyncGroup();
    void Rebuild();
    QActionGroup* GroupFor(int groupIndex);
    TMainMenu* Menu() const;

    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    TMenuItem* parent_ = nullptr;
    TMainMenu* mainMenu_ = nullptr;  // set on the root item of a main menu
    std::vector<TMenuItem*> items_;
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> menu_;
    std::map<int, std::unique_ptr<QActionGroup>> groups_;
};

// The menu bar of a form: the items of its root item stand in the bar.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    TMenuItem* Items() const { return root_.get(); }

    // Shows the items in `bar`; the form calls this when the menu becomes its own.
    void AttachTo(QMenuBar* bar);

private:
    friend class TMenuItem;
    void Rebuild();
    void BuildSubmenu(TMenuItem* item);

    std::unique_ptr<TMenuItem> root_;
    QMenuBar* bar_ = nullptr;
};
