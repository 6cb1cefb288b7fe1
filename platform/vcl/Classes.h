#pragma once

#include <functional>
#include <memory>
#include <vector>

// The root of every window class: what an event handler receives as Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event that only says who raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component belongs to its owner: the owner destroys the components it
// owns, the newest first, when it is destroyed itself. A component with an
// owner must not be destroyed by anyone else.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

protected:
    // Destroys the owned components now, the newest first. A class whose
    // members must outlive its components (the application's event loop, a
    // form's top-level window) calls this from its own destructor.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> components_;
    int tag_ = 0;
};
