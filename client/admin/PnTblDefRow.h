#pragma once

#include "client/workspace/PnTbl.h"

// The configurator's grids of views, cards and detail books of an object (tables TBL, CRD, DETBK): the first row
// added to an empty grid becomes the object's default (<table>_DEF), and a built-in row (<table>_SYS = 1) is not
// deleted (ASysMessage).
class TPnTblDefRow : public TPnTbl
{
    Q_OBJECT
public:
    TPnTblDefRow(QWidget *AParent, const QString &ATable, const QString &ASysMessage);

protected:
    void PrepareCrd(TFmCrd *AFmCrd) override;
    void CheckDelete() override;

private:
    QString FTable;
    QString FSysMessage;
};

// Views of an object (not those of document templates).
class TPnTblTbl : public TPnTblDefRow
{
    Q_OBJECT
public:
    explicit TPnTblTbl(QWidget *AParent);
    ~TPnTblTbl() override;

protected:
    void Setup() override;

private:
    std::unique_ptr<TFltr> FFltr;
};
