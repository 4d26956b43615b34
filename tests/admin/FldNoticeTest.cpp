#include "client/admin/ConfCards.h"
#include "client/admin/FmCrdFld.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldSave.h"
#include "client/engine/Rec.h"
#include "client/outputcore/Notice.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTblFactory.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/DateSerial.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Modal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }

// An object of tasks with a moment, a day and a name, one task due an hour ago (by this machine's clock, as the
// reminders count), and reminders that start anew whenever the notice fields change, as the main window's do.
class FldNoticeTest : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;
    TNotice notice;
    int restarts = 0;
    int count = -1;
    QString failure;
    qint64 taskId = 0, whenId = 0, dayId = 0, nameId = 0;

    void SetUp() override
    {
        RegisterConfCards();
        taskId = u.AddObj(QStringLiteral("TASK"), QStringLiteral("Задача"));
        whenId = u.AddFld(taskId, QStringLiteral("TASK_WHEN"), QStringLiteral("DateTime"), QStringLiteral("Когда"));
        dayId = u.AddFld(taskId, QStringLiteral("TASK_DAY"), QStringLiteral("Date"), QStringLiteral("День"));
        nameId = u.AddFld(taskId, QStringLiteral("TASK_NAME"), QStringLiteral("Str"), QStringLiteral("Название"), 50);
        // Reminders count the rows the user may read, as the object's grid lists them.
        u.AddUOA(taskId, QStringLiteral("Full"), QStringLiteral("Full"), true);
        u.Commit();
        const double hourAgo = DateSerial::fromDateTime(QDateTime::currentDateTime().addSecs(-3600));
        u.Exec(QStringLiteral("insert into TASK (TASK_ID, TASK_NAME, TASK_WHEN) values (gen_id(TASK_ID, 1), 'Позвонить', "
                              "'%1')")
                   .arg(DateSerial::toDateTime(hourAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        notice.OnNotify = [this](int ACount, bool) { count = ACount; };
        notice.OnFail = [this](const QString &AMessage) { failure = AMessage; };
        // As the main window does: a dropped notice field is let go of at once and counted again afterwards.
        NoticeFldsChanged() = [this](bool ADropping) {
            notice.Stop();
            auto restart = [this] {
                ++restarts;
                count = -1;
                notice.Start(u.db.GetDatabaseName());
            };
            if (ADropping)
                QTimer::singleShot(0, &notice, restart);
            else
                restart();
        };
    }
    void TearDown() override
    {
        NoticeFldsChanged() = nullptr;
        notice.Stop();
    }

    // Opens the field card of AFldId; AAction runs while it is shown, then the card is confirmed with Enter.
    void EditField(qint64 AFldId, const std::function<void(TFmCrdFld *, TWinCtrl *)> &AAction)
    {
        auto card = CrdCreate(obj("FLD"), cmEdit);
        card->Init();
        card->SetRecId(AFldId);
        OnModalOf<TFmCrdFld>([&](TFmCrdFld *w) {
            TWinCtrl *box = w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_NOTICE"));
            ASSERT_NE(box, nullptr);
            AAction(w, box);
            QTest::keyClick(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_NAME"))->Edit(), Qt::Key_Return);
        });
        EXPECT_TRUE(card->Execute(nullptr)) << (dialogs.shown.isEmpty() ? "" : dialogs.shown.last().message.toStdString());
    }
    Variant StoredNotice(qint64 AFldId)
    {
        return u.Sel(QStringLiteral("select FLD_NOTICE from FLD where FLD_ID = %1").arg(AFldId));
    }
};

} // namespace

TEST_F(FldNoticeTest, TheNoticeFlagIsForDatesAndCountsAtOnceWhenSaved)
{
    // Only a date or a date-time field can remind; the others have the box locked.
    EditField(nameId, [](TFmCrdFld *, TWinCtrl *ABox) { EXPECT_TRUE(ABox->ReadOnly()); });
    EditField(dayId, [](TFmCrdFld *, TWinCtrl *ABox) { EXPECT_FALSE(ABox->ReadOnly()); });
    EXPECT_EQ(restarts, 0);

    // Marked on the card: stored, in the catalog, and the task due an hour ago is counted without a new login.
    EditField(whenId, [](TFmCrdFld *w, TWinCtrl *ABox) {
        EXPECT_FALSE(ABox->ReadOnly());
        ABox->SetValue(true);
        SaveShot(w, "field_card_notice");
    });
    EXPECT_EQ(StoredNotice(whenId).toInt(), 1);
    EXPECT_TRUE(obj("TASK")->GetFldById(whenId)->Notice());
    EXPECT_EQ(restarts, 1);
    ASSERT_EQ(notice.FldPairList.size(), 1u);
    EXPECT_TRUE(RunUntil([&] { return count == 1; }, 15000)) << count;

    // Saving without touching the flag leaves the reminders alone; clearing it stops them.
    EditField(whenId, [](TFmCrdFld *w, TWinCtrl *) {
        w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_NAME"))->Edit()->setText(QStringLiteral("Срок"));
    });
    EXPECT_EQ(restarts, 1);
    EditField(whenId, [](TFmCrdFld *, TWinCtrl *ABox) { ABox->SetValue(false); });
    EXPECT_EQ(StoredNotice(whenId).toInt(), 0);
    EXPECT_EQ(restarts, 2);
    EXPECT_TRUE(notice.FldPairList.empty());
    EXPECT_EQ(notice.Thread(), nullptr);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST_F(FldNoticeTest, ANewDateFieldCanBeMarkedWhileAddedAndTheTypeDecides)
{
    // Adding a date-time field, the box is open; ticked on the card, the new field is stored as a reminder and
    // counted from then on. A type without moments locks the box and clears it.
    auto card = CrdCreate(obj("FLD"), cmAdd);
    card->Init();
    card->SetDefaultValues(nullptr, Variant::null());
    qint64 id = 0;
    card->OnCrdChange = [&id](qint64 AId, bool) { id = AId; };
    OnModalOf<TFmCrdFld>([&](TFmCrdFld *w) {
        TPnCtrl *pn = w->PnCtrl();
        pn->GetWinCtrlByField(QStringLiteral("OBJ_ID"))->SetValue(taskId);
        pn->GetWinCtrlByField(QStringLiteral("FLD_NAME"))->Edit()->setText(QStringLiteral("Срок"));
        TWinCtrl *type = pn->GetWinCtrlByField(QStringLiteral("FLDTYPE_ID"));
        TWinCtrl *box = pn->GetWinCtrlByField(QStringLiteral("FLD_NOTICE"));
        type->SetValue(DB().FldTypeToCode(ftStr));
        EXPECT_TRUE(box->ReadOnly());
        type->SetValue(DB().FldTypeToCode(ftDateTime));
        EXPECT_FALSE(box->ReadOnly());
        QTest::mouseClick(box->WinControl(), Qt::LeftButton, {}, QPoint(6, box->WinControl()->height() / 2));
        EXPECT_TRUE(pn->Rec()->RecItemByField(QStringLiteral("FLD_NOTICE"))->AsBoolean());
        SaveShot(w, "field_card_new_notice");
        type->SetValue(DB().FldTypeToCode(ftStr));
        EXPECT_FALSE(pn->Rec()->RecItemByField(QStringLiteral("FLD_NOTICE"))->AsBoolean());
        type->SetValue(DB().FldTypeToCode(ftDate));
        box->SetValue(true);
        QTest::keyClick(pn->GetWinCtrlByField(QStringLiteral("FLD_NAME"))->Edit(), Qt::Key_Return);
    });
    EXPECT_TRUE(card->Execute(nullptr)) << (dialogs.shown.isEmpty() ? "" : dialogs.shown.last().message.toStdString());
    ASSERT_GT(id, 0);
    EXPECT_EQ(StoredNotice(id).toInt(), 1);
    EXPECT_TRUE(obj("TASK")->GetFldById(id)->Notice());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(notice.FldPairList.size(), 1u);
}

TEST_F(FldNoticeTest, DeletingANoticeFieldEndsItsReminders)
{
    EditField(whenId, [](TFmCrdFld *, TWinCtrl *ABox) { ABox->SetValue(true); });
    ASSERT_TRUE(RunUntil([&] { return count == 1; }, 15000));

    QWidget host;
    TPnTbl *pn = PnTblCreate(&host, obj("FLD"));
    pn->InitByUser(obj("FLD"), nullptr, u.db.CurrentUserId);
    pn->Open(Variant(whenId));
    ASSERT_EQ(pn->RecId(), Variant(whenId));
    pn->Delete();
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from FLD where FLD_ID = %1").arg(whenId)).toInt(), 0);
    EXPECT_TRUE(RunUntil([&] { return restarts == 2; }, 5000));
    EXPECT_TRUE(notice.FldPairList.empty());
    // No count over the dropped column fails afterwards.
    QTest::qWait(300);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}
