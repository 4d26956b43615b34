#pragma once

#include "client/engine/Pivot.h"
#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class TFld;
class TFltr;
class TFltrList;
class TFltrSaveList;
class TFmCrd;
class TMyToolBar;
class TMyToolBtn;
class TObj;
class TPageCon;
class TPnObjTree;
class TTabSh;
class TVT;

// The report panel of the reports window: the "Параметры" tab (tool bar, the object, the three drop areas for the
// row, column and data fields with their date groupings, the object's field tree as the drag source) and the
// "Отчет" tab (export and the grid with totals). The report itself is a TPivot, saved definitions go through
// PivotStore (client/engine). The filter button narrows the rows the report reads: the quick filter (a card of
// the object), the advanced filter (the editor plugged in through AdvFltrEditor) and the report's saved filters
// (FLTR rows with its ST_ID), the defaults checked when a report is loaded; the forced ones always apply.
//
//   auto *pn = new TPnST(this);
//   pn->OnNeedId = [&] { return addRowThroughTheCard(); };
//   pn->SetId(focusedId);
//
// Commands raise ExceptionPos positioned at the control concerned; the buttons show them. UI thread only.
class TPnST : public TSPanel
{
    Q_OBJECT
public:
    // The three drop areas.
    enum TArea { arRow, arCol, arDat };

    explicit TPnST(QWidget *AParent);
    ~TPnST() override;

    // The shown definition (Null for a new one); setting it loads it.
    Variant Id() const { return FId; }
    void SetId(const Variant &AId);
    // Saving and changing the definition refused (a saved report the user may not edit).
    void SetReadOnly(bool AOn);
    bool ReadOnly() const { return m_readOnly; }
    // The advanced filter refused (its menu item disabled).
    void SetAdvFltrReadOnly(bool AOn);
    void ShowParamTabSh();
    void ShowRepTabSh();

    // Whether the current user may add reports ("Новый", "Сохранить как").
    static bool MayAdd();

    // Asks the owner for the id of a new ST row (Null: none); the "Новый" button.
    std::function<Variant()> OnNeedId;
    std::function<void()> OnNewClick;

    // The object (the question about saved filters first, for a saved definition that has some); false when the
    // user kept the previous one.
    bool SetObj(TObj *AObj);
    TObj *Obj() const { return m_pivot.Obj; }
    // Sets an axis to the field reached through APath (a drop on its area), or clears it.
    void SetAxis(TArea AArea, TFld *AFld, const TFldListBase &APath);
    void ClearAxis(TArea AArea);
    // A drop of the field tree's focused field on the widget ATarget (one of the areas).
    void DropOn(QWidget *ATarget);

    void BuildReport();
    void SaveReport();
    void SaveReportAs();
    void NewReport();
    void ExportReport();

    // The filter commands; each raises "Для использования фильтра необходимо выбрать объект." without an object.
    void QuickFltr();
    void AdvFltr();
    void ResetFltr();
    // A click on a saved filter's menu item: the check logic of the menu (TFltrMenu::Click).
    void SavedFltrClick(QObject *AItem);
    // Reads the report's saved filters again and lists them, keeping the checks of those still there.
    void RefillFltrMenu();
    // Whether the quick or advanced filter or a chosen saved filter narrows the report.
    bool FltrActive() const;
    TMyToolBtn *FltrBtn() const { return m_tbFltr; }
    TFltr &UserFltr() const { return *m_userFltr; }
    TFltrSaveList &FltrSaveList() const { return *m_fltrSaveList; }
    // The column of FLTR that holds the report's key (ST_ID).
    TFld *AdvFltrFld() const { return m_advFltrFld; }

    // The advanced filter editor for a report (client/app plugs it in): edits the filter of APnST's object, may save
    // it among the report's filters (APnST->AdvFltrFld() = APnST->Id()); true on OK with the filter in AResult.
    // After a run that changed the saved filters it calls APnST->RefillFltrMenu().
    using TAdvFltrEditor = std::function<bool(TPnST *APnST, TFltr &AResult)>;
    static TAdvFltrEditor &AdvFltrEditor();

    TPivot &Pivot() { return m_pivot; }
    TPageCon *PC() const { return m_pc; }
    TTabSh *ParamTS() const { return m_paramTS; }
    TTabSh *RepTS() const { return m_repTS; }
    QComboBox *ObjCombo() const { return m_cbObj; }
    QLineEdit *AxisEdit(TArea AArea) const { return m_areas[AArea].edit; }
    QLabel *AxisHint(TArea AArea) const { return m_areas[AArea].hint; }
    QWidget *AxisArea(TArea AArea) const { return m_areas[AArea].frame; }
    QComboBox *GrpCombo(TArea AArea) const { return m_areas[AArea].grp; }
    TPnObjTree *ObjTree() const { return m_tree; }
    TVT *Grid() const { return m_vt; }
    QStandardItemModel *GridModel() const { return m_model; }
    TMyToolBar *ParamToolBar() const { return m_paramToolBar; }
    TMyToolBar *RepToolBar() const { return m_repToolBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Area
    {
        QWidget *frame = nullptr;
        QLabel *label = nullptr, *hint = nullptr, *grpLabel = nullptr;
        QLineEdit *edit = nullptr;
        QComboBox *grp = nullptr;
    };
    void MakeArea(TArea AArea, QWidget *AParent, int ATop, const QString &ACaption, const QString &AHintWord,
                  bool AGrouping);
    TPivotAxis &Axis(TArea AArea);
    void ShowAxis(TArea AArea);
    void FillObjects();
    void ObjComboChanged();
    void ShowGrid();
    void UpdateButtons();
    void LoadDefinition(qint64 AId);
    void CheckFltrObj();
    // Lists the report's saved filters under the filter button (the defaults checked when ADefaults).
    void FillFltrMenu(bool ADefaults);
    // Forgets the quick and advanced filter (and the quick-filter card, which belongs to the object).
    void ClearUserFltr();
    void UpdateFltrBtn();
    void AddFltrs(TSQL &ASQL);

    Variant FId = Variant::null();
    TPivot m_pivot;
    bool m_readOnly = false, m_advFltrReadOnly = false, m_filling = false;
    TPageCon *m_pc = nullptr;
    TTabSh *m_paramTS = nullptr, *m_repTS = nullptr;
    TMyToolBar *m_paramToolBar = nullptr, *m_repToolBar = nullptr;
    TMyToolBtn *m_btNew = nullptr, *m_btSave = nullptr, *m_btSaveAs = nullptr, *m_tbFltr = nullptr,
               *m_btAdvFltr = nullptr;
    std::unique_ptr<TFltrSaveList> m_fltrSaveList;
    std::unique_ptr<TFltr> m_userFltr;
    std::unique_ptr<TFltrList> m_fltrList;
    std::unique_ptr<TFmCrd> m_fltrFmCrd;
    TFld *m_advFltrFld = nullptr;
    QLabel *m_lbObj = nullptr;
    QComboBox *m_cbObj = nullptr;
    Area m_areas[3];
    TPnObjTree *m_tree = nullptr;
    TVT *m_vt = nullptr;
    QStandardItemModel *m_model = nullptr;
};
