#pragma once

#include <QWidget>

#include <functional>

class TObj;

// The kinds of work windows of the main window. At most one window of a kind is open per catalog object.
enum class TMDIType { mtNone, mtData, mtImport, mtConfig, mtAcc, mtST, mtNotice, mtTmplDoc, mtFltr };

// Base of every work window inside the main window's MDI area. Owns nothing but its widgets; a closed window is
// destroyed.
class TMDI : public QWidget
{
    Q_OBJECT
public:
    explicit TMDI(QWidget *parent = nullptr);

    TMDIType MDIType = TMDIType::mtNone;
    TObj *Obj = nullptr;

    // The name under which the main window remembers where the user left this window: one per kind by default;
    // windows shown once per object name the object as well.
    virtual QString LayoutKey() const;
    // Gives the keyboard to the control the user works with first (a data window's grid), so that the keys of that
    // control answer at once when the window is chosen again. By default the control that had the focus last.
    virtual void FocusWork();

protected:
    // Called when the window is about to close; subclasses store their layout here.
    virtual void FormClose() {}
    void closeEvent(QCloseEvent *event) override;
};

// Each window class registers how it is made; the main window's ShowMDI asks here.
using TMDIFactory = std::function<TMDI *(TObj *obj)>;
void RegisterMDIFactory(TMDIType type, TMDIFactory factory);
// The registered factory, or an empty one.
TMDIFactory MDIFactory(TMDIType type);
