/*
 * Keeps an ordered list of filters. m_items holds every entry, while m_loaded owns the filters
 * that Load created, so ClearTmpl can remove and free exactly those. Check turns a condition's
 * error into one that names the filter and the field.
 */
#include "client/engine/FltrList.h"

#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrItException.h"
#include "foundation/ExceptionPos.h"

#include <algorithm>
#include <memory>

TFltrList::~TFltrList()
{
    // Borrowed entries stay untouched; only the loaded filters are freed.
    ClearTmpl();
}

int TFltrList::IndexOf(const TFltr *AFltr) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), AFltr);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

bool TFltrList::Remove(TFltr *AFltr)
{
    const auto it = std::find(m_items.begin(), m_items.end(), AFltr);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

TFltr *TFltrList::GetBySId(const QString &ASId) const
{
    for (TFltr *f : m_items)
        if (f->SId() == ASId)
            return f;
    return nullptr;
}

void TFltrList::Load(const TIntegerList &AFltrCheckList)
{
    for (const qint64 id : AFltrCheckList) {
        auto f = std::make_unique<TFltr>();
        f->LoadById(id);
        // A filter with no root is freed here when f leaves scope.
        if (!f->Root())
            continue;
        f->Tmpl = true;
        // The raw pointer goes in first; it stays valid after ownership moves into m_loaded.
        m_items.push_back(f.get());
        m_loaded.push_back(std::move(f));
    }
}

void TFltrList::ClearTmpl()
{
    while (!m_loaded.empty()) {
        // The entry leaves m_items before pop_back frees the filter, so no freed pointer stays
        // listed.
        Remove(m_loaded.back().get());
        m_loaded.pop_back();
    }
}

void TFltrList::Check(QObject *AGrid) const
{
    for (const TFltr *f : m_items) {
        try {
            f->Check();
        } catch (const EFltrItException &e) {
            // A filter named X gives "\"X\" ", so the following text reads on after one blank; an
            // unnamed one adds nothing.
            const QString name = f->Name().isEmpty() ? QString() : QStringLiteral("\"%1\" ").arg(f->Name());
            RaiseErrFmt(QStringLiteral("Ошибка в фильтре %sв условии для поля \"%s\":"),
                        {name, e.FltrIt()->PathFld()}, AGrid);
        }
    }
}
