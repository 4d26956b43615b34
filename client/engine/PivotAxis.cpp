/*
 * Keeps one pivot axis consistent: setting or clearing it resets the date grouping, and an axis
 * without a field never keeps a path.
 */
#include "client/engine/PivotAxis.h"

#include "client/catalog/Fld.h"

void TPivotAxis::Set(TFld *AFld, const TFldListBase &APath)
{
    Fld = AFld;
    Path.Assign(APath);
    // Any earlier grouping is dropped, and a date field starts again at months.
    Grp = IsDate() ? dgMonth : dgNone;
    if (!Fld)
        Path.Clear();
}

void TPivotAxis::Clear()
{
    Fld = nullptr;
    Path.Clear();
    Grp = dgNone;
}

bool TPivotAxis::IsDate() const
{
    return Fld && (Fld->FldType() == ftDate || Fld->FldType() == ftDateTime);
}

QString TPivotAxis::Text() const
{
    if (!Fld)
        return QString();
    QString t;
    for (TFld *f : Path)
        t += f->Name() + QLatin1Char('>');
    return t + Fld->Name();
}
