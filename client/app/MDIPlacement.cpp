#include "client/app/MDIPlacement.h"

#include "client/app/MainForm.h"
#include "client/core/DB.h"
#include "client/core/Registry.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

const char *const KeyProperty = "layoutKey";
// Not "normalGeometry": QWidget has a read-only property of that name.
const char *const NormalProperty = "layoutNormalRect";
// Below this a data window shows hardly a row; stored or first sizes never go smaller.
constexpr int MinWidth = 320;
constexpr int MinHeight = 200;
// Used while the MDI area has not been laid out yet.
const QSize FallbackArea(800, 500);

} // namespace

TMDIPlacement::TMDIPlacement(QMdiArea *AArea, TDB &ADB) : m_area(AArea), m_db(ADB) {}

QString TMDIPlacement::ToText(const QRect &ANormal, bool AMaximized)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(ANormal.x())
        .arg(ANormal.y())
        .arg(ANormal.width())
        .arg(ANormal.height())
        .arg(AMaximized ? 1 : 0);
}

bool TMDIPlacement::FromText(const QString &AText, QRect &ANormal, bool &AMaximized)
{
    const QStringList parts = AText.split(QLatin1Char(','));
    if (parts.size() != 5)
        return false;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    ANormal = QRect(v[0], v[1], v[2], v[3]);
    AMaximized = v[4] != 0;
    return true;
}

QRect TMDIPlacement::FitInto(const QRect &ARect, const QSize &AArea)
{
    const int w = std::max(std::min(ARect.width(), AArea.width()), std::min(MinWidth, ARect.width()));
    const int h = std::max(std::min(ARect.height(), AArea.height()), std::min(MinHeight, ARect.height()));
    const int x = std::max(0, std::min(ARect.x(), AArea.width() - w));
    const int y = std::max(0, std::min(ARect.y(), AArea.height() - h));
    return QRect(x, y, w, h);
}

QString TMDIPlacement::ValueName(const QString &AKey) const
{
    return QStringLiteral("Windows/%1/%2").arg(m_db.CurrentUserId).arg(AKey);
}

void TMDIPlacement::Place(QMdiSubWindow *ASub, const QString &AKey)
{
    ASub->setProperty(KeyProperty, AKey);
    ASub->installEventFilter(this);

    QSize area = m_area->viewport()->size();
    if (area.width() < MinWidth || area.height() < MinHeight)
        area = FallbackArea;
    QRect normal;
    bool maximized = false;
    if (!FromText(Registry::RegRead(TMainForm::VendorName, m_db.GuidStr, ValueName(AKey)), normal, maximized)) {
        // Three quarters of the area, cascaded after the windows already open.
        const int others = int(m_area->subWindowList().size()) - 1;
        const int step = 24 * (std::max(0, others) % 6);
        normal = QRect(step, step, std::max(area.width() * 3 / 4, std::min(area.width(), 640)),
                       std::max(area.height() * 3 / 4, std::min(area.height(), 400)));
        maximized = false;
    }
    normal = FitInto(normal, area);
    ASub->setGeometry(normal);
    ASub->setProperty(NormalProperty, normal);
    if (maximized || ASub->isMaximized()) {
        ASub->showMaximized();
        // Opened while the active window is maximised, the area has already made it maximised, and the size set
        // above would leave it flagged so at its normal size: it is given the whole area.
        const QRect whole(QPoint(0, 0), m_area->viewport()->size());
        if (ASub->isMaximized() && ASub->geometry() != whole)
            ASub->setGeometry(whole);
    } else {
        ASub->show();
    }
}

bool TMDIPlacement::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(AWatched);
    if (!sub)
        return QObject::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // The size to come back to: a maximised or minimised window still remembers its normal one.
        if (!sub->isMaximized() && !sub->isMinimized() && sub->isVisible())
            sub->setProperty(NormalProperty, sub->geometry());
        break;
    case QEvent::WindowStateChange:
        // Restored from maximised: back to the size it had before (the MDI area does not always know it, e.g. for
        // a window that opened maximised because the active one was).
        if ((static_cast<QWindowStateChangeEvent *>(AEvent)->oldState() & Qt::WindowMaximized) &&
            !(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
            const QRect normal = sub->property(NormalProperty).toRect();
            if (normal.isValid())
                QTimer::singleShot(0, sub, [sub, normal] {
                    if (!sub->isMaximized() && !sub->isMinimized())
                        sub->setGeometry(normal);
                });
        }
        break;
    case QEvent::Close:
        Store(sub);
        break;
    default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void TMDIPlacement::Store(QMdiSubWindow *ASub)
{
    const QString key = ASub->property(KeyProperty).toString();
    if (key.isEmpty() || m_db.GuidStr.isEmpty() || m_db.CurrentUserId == 0)
        return;
    QRect normal = ASub->property(NormalProperty).toRect();
    if (!normal.isValid())
        normal = ASub->geometry();
    try {
        Registry::RegWrite(TMainForm::VendorName, m_db.GuidStr, ValueName(key), ToText(normal, ASub->isMaximized()));
    } catch (...) {
        // Layout that cannot be stored is simply not remembered.
    }
}
