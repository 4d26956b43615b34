/*
 * Stores catalog rows as immutable column layouts shared between entries, each entry holding its
 * own value vector. A layout comes from a statement's result columns or a catalog object's fields,
 * and stays shared until AddFld gives an entry a new one. Named reads and writes go through the
 * layout's hash. Writes to a column the derived class calls a key report CatalogChanged.
 * TRowCopier maps result columns to pairs once per layout for the rows of one query.
 */
#include "client/catalog/SObj.h"

#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

namespace {

const TSObjLayoutPtr &EmptyLayout()
{
    // One shared empty layout gives every default-built entry a non-null m_layout.
    static const TSObjLayoutPtr empty = std::make_shared<TSObjLayout>(QStringList());
    return empty;
}

} // namespace

TSObjLayout::TSObjLayout(QStringList AFields) : m_fields(std::move(AFields))
{
    m_index.reserve(m_fields.size());
    // A duplicated column name keeps the index of its first occurrence; later copies are reachable
    // only by position.
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (!m_index.contains(m_fields[i]))
            m_index.insert(m_fields[i], i);
}

TSObjShape TSObjShape::OfStatement(const FbStatement &AIBSQL, const QStringList &AExtra)
{
    QStringList fields;
    const int n = AIBSQL.fieldCount();
    fields.reserve(n + AExtra.size());
    for (int i = 0; i < n; ++i)
        fields << AIBSQL.fieldName(i);
    fields << AExtra;
    TSObjShape shape;
    shape.Values.resize(size_t(fields.size()));
    shape.Layout = std::make_shared<TSObjLayout>(std::move(fields));
    return shape;
}

TSObjShape TSObjShape::OfCatalogEntry(const TObj &AObj)
{
    QStringList fields;
    TSObjShape shape;
    for (const TFld *f : AObj.FldList) {
        fields << f->Field();
        shape.Values.push_back(f->FldType() == ftBool ? Variant(false) : Variant::null());
    }
    shape.Layout = std::make_shared<TSObjLayout>(std::move(fields));
    return shape;
}

TSObj::TSObj() : m_layout(EmptyLayout()) {}

TSObj::TSObj(FbStatement &AIBSQL) : m_layout(EmptyLayout())
{
    TSObj::AddAllFld(AIBSQL);
}

TSObj::TSObj(const TSObjShape &AShape) : m_layout(AShape.Layout), m_values(AShape.Values) {}

TSObj::TSObj(const TSObj &ASObj) : m_layout(ASObj.m_layout), m_values(ASObj.m_values) {}

TSObj &TSObj::operator=(const TSObj &ASObj)
{
    // This check is made both before and after the layout is replaced, so a key column in either
    // the old or the new layout reports a change.
    AnyKeyWritten();
    m_layout = ASObj.m_layout;
    m_values = ASObj.m_values;
    AnyKeyWritten();
    return *this;
}

bool TSObj::IsKeyColumn(const QString &) const
{
    return false;
}

void TSObj::KeyWritten(const QString &AField) const
{
    if (IsKeyColumn(AField))
        CatalogChanged();
}

void TSObj::AnyKeyWritten() const
{
    for (const QString &f : m_layout->Fields()) {
        if (IsKeyColumn(f)) {
            CatalogChanged();
            return;
        }
    }
}

TSObj::~TSObj() = default;

TObjFld TSObj::Pair(int AIndex)
{
    // A writable pair may be changed through the returned TObjFld, so handing out one of a key
    // column counts as a write.
    KeyWritten(FieldAt(AIndex));
    return TObjFld(m_layout->Fields()[AIndex], m_values[size_t(AIndex)]);
}

void TSObj::NotFound(const QString &AField)
{
    RaiseErrFmt(QStringLiteral("TSObj.FldByField: Поле \"%s\" у объекта не найдено."), {AField});
}

TObjFld TSObj::FldByField(const QString &AField)
{
    const int i = IndexOf(AField);
    if (i < 0)
        NotFound(AField);
    return Pair(i);
}

const Variant &TSObj::Get(const QString &AField) const
{
    const int i = IndexOf(AField);
    if (i < 0)
        NotFound(AField);
    return m_values[size_t(i)];
}

void TSObj::Set(const QString &AField, const Variant &AValue)
{
    const int i = IndexOf(AField);
    if (i < 0)
        NotFound(AField);
    m_values[size_t(i)] = AValue;
    KeyWritten(AField);
}

void TSObj::AddFld(const QString &AField, const Variant &AValue)
{
    // The layout may be shared with other entries, so a copy with the new name replaces it rather
    // than changing it in place.
    QStringList fields = m_layout->Fields();
    fields << AField;
    m_layout = std::make_shared<TSObjLayout>(std::move(fields));
    m_values.push_back(AValue);
    KeyWritten(AField);
}

void TSObj::RequireEmpty() const
{
    if (!m_values.empty())
        RaiseErr(QStringLiteral("TSObj.AddAllFld: Ошибка программиста - в объекте не должно быть полей."));
}

void TSObj::AddAllFld(const TObj &AObj)
{
    RequireEmpty();
    TSObjShape shape = TSObjShape::OfCatalogEntry(AObj);
    m_layout = std::move(shape.Layout);
    m_values = std::move(shape.Values);
}

void TSObj::AddAllFld(FbStatement &AIBSQL)
{
    RequireEmpty();
    TSObjShape shape = TSObjShape::OfStatement(AIBSQL);
    m_layout = std::move(shape.Layout);
    m_values = std::move(shape.Values);
}

void TSObj::CopyDataFrom(const FbStatement &AIBSQL)
{
    TRowCopier(AIBSQL).Copy(*this);
}

void TSObj::CopyDataFrom(const FbStatement &AIBSQL, const QString &AAlias)
{
    // Each pair reads the column named by the prefix plus its own name. For example, alias "O."
    // and pair OBJ_ID read "O.OBJ_ID". Any pair may have changed, so a whole-row key check
    // follows.
    for (int i = 0; i < Count(); ++i)
        m_values[size_t(i)] = AIBSQL.field(AAlias + FieldAt(i));
    AnyKeyWritten();
}

void TSObj::Assign(const TSObj &ASObj)
{
    // This goes through FldByField, so a source column missing here raises, and writing a key
    // column reports a change.
    for (int i = 0; i < ASObj.Count(); ++i)
        FldByField(ASObj.FieldAt(i)).Value = ASObj.ValueAt(i);
}

void TRowCopier::Map(const TSObj &ATarget)
{
    // The same layout pointer means the cached map still fits. Entries read by one query share one
    // layout, so mapping runs once per query.
    if (ATarget.m_layout == m_layout)
        return;
    const int n = m_q.fieldCount();
    std::vector<int> map(static_cast<size_t>(n));
    bool writesKey = false;
    for (int i = 0; i < n; ++i) {
        const QString name = m_q.fieldName(i);
        map[size_t(i)] = ATarget.IndexOf(name);
        if (map[size_t(i)] < 0)
            TSObj::NotFound(name);
        writesKey = writesKey || ATarget.IsKeyColumn(name);
    }
    m_map = std::move(map);
    m_layout = ATarget.m_layout;
    m_writesKey = writesKey;
}

void TRowCopier::CopyNew(TSObj &ATarget)
{
    Map(ATarget);
    const int n = int(m_map.size());
    for (int i = 0; i < n; ++i)
        ATarget.m_values[size_t(m_map[size_t(i)])] = m_q.field(i);
}

void TRowCopier::Copy(TSObj &ATarget)
{
    CopyNew(ATarget);
    // Map fixed m_writesKey for the cached layout, so one report covers the whole row.
    if (m_writesKey)
        CatalogChanged();
}
