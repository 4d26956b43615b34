#pragma once

#include "foundation/Variant.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDep;
class TDetBk;
class TObj;
class TPageCon;
class TPnTbl;

// One detail of a card: the child rows of the card's record for one link.
class TWinDet
{
public:
    virtual ~TWinDet() = default;

    std::function<void(TWinDet *)> OnNeedParentPost;
    std::function<void(TWinDet *)> OnAfterChange;

    virtual void SetParentId(qint64 AId) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void EnableAddBtn() = 0;
    virtual void SaveUserColumns() = 0;
};

// A detail shown as a grid of the link's child rows (the view the user uses for that link).
class TWinDetTbl : public TWinDet
{
public:
    TWinDetTbl(QObject *AOwner, QWidget *AParent);
    ~TWinDetTbl() override;

    // Builds the grid; when that fails the grid is freed, PnTbl stays null and the error passes on.
    void Init(TDep *ADep, const Variant &AUserId);

    void SetParentId(qint64 AId) override;
    void Open() override;
    void Close() override;
    void EnableAddBtn() override;
    void SaveUserColumns() override;

    TDep *Dep() const { return m_dep; }
    TPnTbl *PnTbl() const { return m_pnTbl; }

private:
    TDep *m_dep = nullptr;
    Variant m_userId = Variant::null();
    QObject *m_owner;
    QWidget *m_parent;
    TPnTbl *m_pnTbl = nullptr;
};

// The detail book of a card: one tab per link of the book the user uses for the object, each a grid of the child
// rows of the card's record. Without links nothing is created (PageCon stays null). Owns its details.
class TWinDetBk
{
public:
    TWinDetBk(QObject *AOwner, QWidget *AParent);
    virtual ~TWinDetBk();
    TWinDetBk(const TWinDetBk &) = delete;
    TWinDetBk &operator=(const TWinDetBk &) = delete;

    virtual void LoadDetBk(TObj *AObj, const Variant &AUserId);
    virtual void Init(TObj *AObj, const Variant &AUserId);
    bool HasLinks() const;

    void SetParentId(qint64 AId);
    void Open();
    void Close();
    void EnableAddBtn();
    void SaveUserColumns();
    void SetEnabled(bool AEnabled);
    QWidget *PageCon() const;
    TPageCon *pc() const { return m_pc; }
    int Count() const { return int(m_items.size()); }
    TWinDet *Items(int AIndex) const { return m_items[size_t(AIndex)].get(); }
    TDetBk *DetBk() const { return m_detBk.get(); }

    std::function<void(TWinDet *)> OnNeedParentPost;
    std::function<void(TWinDet *)> OnAfterChange;

private:
    QObject *m_owner;
    QWidget *m_parent;
    Variant m_userId = Variant::null();
    TPageCon *m_pc = nullptr;
    std::unique_ptr<TDetBk> m_detBk;
    std::vector<std::unique_ptr<TWinDet>> m_items;
};
