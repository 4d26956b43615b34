#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/outputcore/Notice.h"
#include "client/outputcore/NoticeThread.h"
#include "database/lib/DbAdmin.h"
#include "foundation/DateSerial.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/EventLoop.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QPointer>


#include <gtest/gtest.h>

namespace {

Variant Moment(qint64 shiftSecs)
{
    return Variant::fromDateTime(DateSerial::fromDateTime(QDateTime::currentDateTime().addSecs(shiftSecs)));
}

// A catalog with two notice fields: ORD.ORD_REMIND (orders have no owner field) and TASK.TASK_WHEN (tasks are owned
// by a user through TASK.USR_ID).
class Notices : public ::testing::Test
{
protected:
    EngineDb e;
    qint64 other = 0;
    struct Report
    {
        int count;
        bool alert;
    };
    std::vector<Report> reports;
    QString failure;

    void SetUp() override
    {
        const qint64 remind = e.objects.AddFld(QStringLiteral("ORD"), QStringLiteral("ORD_REMIND"), ftDateTime,
                                               QStringLiteral("Напомнить"));
        e.objects.AddObj(QStringLiteral("TASK"), QStringLiteral("Задача"));
        const qint64 when = e.objects.AddFld(QStringLiteral("TASK"), QStringLiteral("TASK_WHEN"), ftDateTime,
                                             QStringLiteral("Когда"));
        e.objects.AddLink(QStringLiteral("TASK"), QStringLiteral("USR_ID"), QStringLiteral("USR"), false,
                          QStringLiteral("Ответственный"), true);
        e.Exec(QStringLiteral("update FLD set FLD_NOTICE = 1 where FLD_ID in (:A, :B)"), {remind, when});
        e.Reload();
        e.SetRights(e.db.CurrentUserId, QStringLiteral("TASK"), aFull, aFull);
        e.Reload();
        other = e.AddUser(QStringLiteral("other"));
    }

    void Watch(TNotice &n)
    {
        n.OnNotify = [this](int count, bool alert) { reports.push_back({count, alert}); };
        n.OnFail = [this](const QString &message) { failure = message; };
    }
    bool LastCountIs(int count, int timeoutMs)
    {
        return RunUntil([&] { return !reports.empty() && reports.back().count == count; }, timeoutMs);
    }
    void AddTask(const Variant &owner, const Variant &when)
    {
        e.Insert(QStringLiteral("TASK"), {QStringLiteral("USR_ID"), QStringLiteral("TASK_WHEN")}, {owner, when});
    }
};

TEST_F(Notices, CountsDueRemindersOfTheUserOrOfEverybodyAndCatchesOnesFallingDue)
{
    e.Exec(QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID = 1"), {Moment(-3600)});
    e.Exec(QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID = 2"), {Moment(3)});
    e.Exec(QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID = 3"), {Moment(24 * 3600)});
    AddTask(e.db.CurrentUserId, Moment(-60));
    AddTask(other, Moment(-60));
    AddTask(e.db.CurrentUserId, Moment(3600));
    AddTask(Variant::null(), Moment(-60));

    TNotice n;
    Watch(n);
    n.Start(e.path());
    ASSERT_EQ(n.FldPairList.size(), 2u);
    for (const auto &pair : n.FldPairList)
        EXPECT_EQ(pair->OwnFld, pair->DateFld->Field() == QStringLiteral("TASK_WHEN")
                                    ? e.Fld(QStringLiteral("TASK"), QStringLiteral("USR_ID"))
                                    : nullptr)
            << pair->DateFld->Field().toStdString();
    ASSERT_NE(n.Thread(), nullptr);

    // Due: order 1 (no owner field: everybody's) and the user's own past task. Not the other user's, not the
    // unowned task of an object that has an owner field, not the future ones.
    ASSERT_TRUE(LastCountIs(2, 10000)) << failure.toStdString();
    EXPECT_TRUE(reports.front().alert) << "the first count with reminders alerts";
    // Order 2 falls due 3 seconds after the start and is counted, with an alert, within the next 10 seconds.
    ASSERT_TRUE(LastCountIs(3, 15000)) << failure.toStdString();
    EXPECT_TRUE(reports.back().alert);

    // A reminder committed later is seen by the next count; a count with the same number does not alert.
    AddTask(e.db.CurrentUserId, Moment(-1));
    n.Update();
    ASSERT_TRUE(LastCountIs(4, 3000));
    EXPECT_TRUE(reports.back().alert);
    const size_t before = reports.size();
    n.Update();
    ASSERT_TRUE(RunUntil([&] { return reports.size() > before; }, 3000));
    EXPECT_EQ(reports.back().count, 4);
    EXPECT_FALSE(reports.back().alert);

    // Stop ends the thread; nothing arrives afterwards.
    QPointer<TNoticeThread> thread = n.Thread();
    n.Stop();
    EXPECT_EQ(n.Thread(), nullptr);
    EXPECT_TRUE(thread.isNull());
    const size_t stopped = reports.size();
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(reports.size(), stopped);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();

    // dbadmin lists the same reminders for the user.
    const DbAdminResult r = RunDbAdmin({QStringLiteral("notices"), e.path(), QStringLiteral("--as"), QStringLiteral("admin")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString &out = r.out;
    EXPECT_TRUE(out.contains(QStringLiteral("Заказ>Напомнить: 2\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Задача>Когда: 2\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Напоминаний: 4."))) << out.toStdString();
}

// The count shows only reminders on rows the user's grid would list: the user's row rights and the hidden filters
// of the object apply, in the reminders window's count and in `dbadmin notices` alike.
TEST_F(Notices, TheCountFollowsTheRowRightsAndHiddenFiltersLikeDbadmin)
{
    e.Exec(QStringLiteral("update ORD set ORD_REMIND = :M where ORD_ID in (1, 2)"), {Moment(-3600)});
    const qint64 viewer = e.AddUser(QStringLiteral("viewer"));
    e.SetRights(viewer, QStringLiteral("ORD"), aReadTbl, aReadTbl);
    // No rights on tasks: the viewer's own due task is not his to see.
    AddTask(viewer, Moment(-60));
    TFltr hidden;
    hidden.SetName(QStringLiteral("Только первый"));
    hidden.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
    hidden.SetUsrId(other);
    hidden.SetAccFId(e.AccFCode(afPermDefHide));
    hidden.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")), nullptr, false,
                    fitContaining, fitvConst, QStringLiteral("001"), fifNone, nullptr, Variant::null());
    hidden.Save(false);
    e.SignInAs(viewer);

    TNotice n;
    Watch(n);
    n.Start(e.path());
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }, 10000)) << failure.toStdString();
    EXPECT_EQ(reports.back().count, 1);
    n.Stop();

    const DbAdminResult r = RunDbAdmin({QStringLiteral("notices"), e.path(), QStringLiteral("--as"), QStringLiteral("viewer")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Заказ>Напомнить: 1\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Задача>Когда: 0\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Напоминаний: 1."))) << r.out.toStdString();
}

TEST_F(Notices, NoNoticeFieldRunsNoThreadAndAnErrorEndsIt)
{
    e.Exec(QStringLiteral("update FLD set FLD_NOTICE = 0"));
    e.Reload();
    TNotice none;
    none.Start(e.path());
    EXPECT_TRUE(none.FldPairList.empty());
    EXPECT_EQ(none.Thread(), nullptr);

    e.Exec(QStringLiteral("update FLD set FLD_NOTICE = 1 where FLD_FIELD = 'ORD_REMIND'"));
    e.Reload();
    TNotice broken;
    Watch(broken);
    broken.Start(e.path() + QStringLiteral(".missing"));
    ASSERT_TRUE(RunUntil([&] { return !failure.isEmpty(); }, 10000));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(broken.Thread()->wait(5000)) << "the thread ends on the error";
}

} // namespace
