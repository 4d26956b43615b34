// Users and groups as the rights window and `dbadmin add-user` change them: the checks that keep the catalog sound
// (a login belongs to one user, nobody deletes themselves, the last holder of the rights-window right keeps it,
// occupied groups stay) and the rows that go with a deleted user or group.

#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "client/engine/UsrAdmin.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

namespace {

// EngineDb supplies the database and the rights helpers used by every test.
struct UsrAdminTest : ::testing::Test
{
    EngineDb e;

    // Also used to read a single id, since it returns the first value as an integer.
    qint64 count(const QString &sql, const QList<Variant> &values = {}) { return e.Value(sql, values).toInt(); }

    // Writes one column of a user through the user record, as the card and the menu tab do.
    void writeUsr(qint64 id, const char *field, const Variant &value)
    {
        TRecUsr rec;
        rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
        // With NoSelect and a set record id, the stored row is not read first; only the one column
        // is written on Post.
        rec.NoSelect = true;
        rec.SetRecId(id);
        rec.RecItemByField(QString::fromLatin1(field))->SetValue(value);
        // The write commits, or rolls back and rethrows. That keeps the message for errorOf and
        // leaves no transaction open for the next call.
        e.db.StartTransaction();
        try {
            rec.Post();
            e.db.CommitTransaction();
        } catch (...) {
            e.db.RollbackTransaction();
            throw;
        }
    }
};

TEST_F(UsrAdminTest, ANewUserGetsAFreeLoginAndAHashedPasswordInTheChosenGroup)
{
    const qint64 store = UsrAdmin::AddGrp(1, QStringLiteral("Склад"));
    const qint64 id = UsrAdmin::AddUsr({QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("s-2024"),
                                        store});
    EXPECT_EQ(count(QStringLiteral("select USRGRP_ID from USR where USR_ID = :U"), {id}), store);
    // Logging in with the SHA hash of the plain password shows that AddUsr stored the hash.
    EXPECT_TRUE(e.db.Login(QStringLiteral("clerk"), e.db.Crypt.SHAStr(e.db.Prov, QStringLiteral("s-2024"))));
    // A new user starts with no rights rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {id}), 0);

    struct Case
    {
        UsrAdmin::TNewUsr usr;
        const char *message;
    };
    // "CLERK" clashes with "clerk", so the login check ignores case. A login of spaces counts as
    // empty, and group 999 does not exist.
    const Case cases[] = {
        {{QStringLiteral("Двойник"), QStringLiteral("CLERK"), QStringLiteral("x")},
         "Логин \"CLERK\" уже есть у пользователя \"Кладовщик\". Выберите другой логин."},
        {{QStringLiteral("Без логина"), QStringLiteral("  "), QStringLiteral("x")}, "Укажите логин пользователя."},
        {{QStringLiteral("Без пароля"), QStringLiteral("nopas"), QString()},
         "Пустой пароль не допускается. Пользователь не добавлен."},
        {{QStringLiteral("Потерянный"), QStringLiteral("lost"), QStringLiteral("x"), qint64(999)},
         "Группа не найдена. Обновите список пользователей."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { UsrAdmin::AddUsr(c.usr); }), QString::fromUtf8(c.message));
    // None of the failing cases added a row: only the user already present and the clerk are
    // counted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR")), 2);

    // The card's record keeps the same rule when a login is changed.
    const qint64 other = UsrAdmin::AddUsr({QStringLiteral("Водитель"), QStringLiteral("driver"), QStringLiteral("d")});
    // The record's Post applies the same case-insensitive login rule as AddUsr.
    EXPECT_EQ(errorOf([&] { writeUsr(other, "USR_LOGIN", QStringLiteral("Clerk")); }),
              QStringLiteral("Логин \"Clerk\" уже есть у пользователя \"Кладовщик\". Выберите другой логин."));
    writeUsr(other, "USR_LOGIN", QStringLiteral("driver2"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR where USR_LOGIN = 'driver2'")), 1);
}

TEST_F(UsrAdminTest, TheLastHolderOfTheRightsWindowRightKeepsItAndNobodyDeletesThemselves)
{
    const qint64 admin = e.db.CurrentUserId;
    const qint64 clerk = UsrAdmin::AddUsr({QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("x")});

    // The administrator is both the current user and the only holder of USR_ACC, so both the right
    // and the account are protected.
    EXPECT_EQ(errorOf([&] { writeUsr(admin, "USR_ACC", false); }),
              QStringLiteral("У пользователя \"Администратор\" нельзя снять право \"Права доступа\": больше ни у кого "
                             "его нет, и права доступа стало бы некому менять. Сначала дайте это право другому "
                             "пользователю."));
    EXPECT_EQ(errorOf([&] { UsrAdmin::DeleteUsr(admin); }),
              QStringLiteral("Нельзя удалить пользователя \"Администратор\": под ним вы работаете сейчас."));

    // With a second holder the right can be taken away, and the last holder still cannot be deleted.
    writeUsr(clerk, "USR_ACC", true);
    writeUsr(admin, "USR_ACC", false);
    EXPECT_EQ(errorOf([&] { UsrAdmin::DeleteUsr(clerk); }),
              QStringLiteral("Нельзя удалить пользователя \"Кладовщик\": это последний пользователь с правом "
                             "\"Права доступа\"."));
    // Exactly one holder remains after the refused deletion.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR where USR_ACC = 1")), 1);
}

TEST_F(UsrAdminTest, DeletingAUserTakesTheirRightsRowsWithThem)
{
    const qint64 grp = UsrAdmin::AddGrp(1, QStringLiteral("Склад"));
    const qint64 clerk = UsrAdmin::AddUsr({QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("x"), grp});
    // The clerk's own rights row gets a per-user level for the administrator and a per-group level
    // for the clerk's group.
    const qint64 own = e.SetRights(clerk, QStringLiteral("CLIENT"), aReadTbl, aDetail);
    e.AddUserLevel(own, e.db.CurrentUserId, aEdit);
    e.AddGroupLevel(own, grp, aFull);
    // The administrator's detailed right names the clerk as an owner.
    const qint64 adminUoa = e.SetRights(e.db.CurrentUserId, QStringLiteral("ORD"), aFull, aDetail);
    e.AddUserLevel(adminUoa, clerk, aReadCrd);

    // Deleting the clerk removes the clerk's UOA row, every UUA row naming the clerk or hanging
    // off that UOA, and the UGA rows of that UOA. The administrator's UOA row stays.
    UsrAdmin::DeleteUsr(clerk);
    EXPECT_EQ(count(QStringLiteral("select count(*) from USR where USR_ID = :U"), {clerk}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where USR_ID = :U"), {clerk}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UUA where USR_ID = :U or UOA_ID = :O"), {clerk, own}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UGA where UOA_ID = :O"), {own}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UOA where UOA_ID = :O"), {adminUoa}), 1);
}

TEST_F(UsrAdminTest, GroupsAreAddedRenamedMovedAndDeletedOnlyWhenEmpty)
{
    const qint64 store = UsrAdmin::AddGrp(1, QStringLiteral("Склад"));
    const qint64 night = UsrAdmin::AddGrp(store, QStringLiteral("Ночная смена"));
    const qint64 office = UsrAdmin::AddGrp(1, QStringLiteral("Офис"));
    UsrAdmin::RenameGrp(office, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(UsrAdmin::GrpByName(QStringLiteral("Бухгалтерия")), office);
    // A group can also be found by its full path from the root.
    EXPECT_EQ(UsrAdmin::GrpByName(QStringLiteral("Корень/Склад/Ночная смена")), night);

    // The night shift goes to the accounts: the stored nested set follows.
    UsrAdmin::MoveGrp(night, office);
    // In the nested set, the office must contain the night shift, so the shift's left and right
    // bounds lie strictly inside the office's bounds.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USRGRP P join USRGRP C on C.USRGRP_LFT > P.USRGRP_LFT and "
                                   "C.USRGRP_RGT < P.USRGRP_RGT where P.USRGRP_ID = :P and C.USRGRP_ID = :C"),
                    {office, night}),
              1);
    const qint64 clerk = UsrAdmin::AddUsr({QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("x"), night});
    // A per-group level for the office, which deleting the office must remove.
    e.AddGroupLevel(e.SetRights(e.db.CurrentUserId, QStringLiteral("ORD"), aFull, aDetail), office, aEdit);

    struct Case
    {
        std::function<void()> action;
        const char *message;
    };
    // The office now holds the night shift, so moving the office under it is a move into its own
    // subgroup. The user count of 1 comes from the clerk in that subgroup.
    const Case cases[] = {
        {[&] { UsrAdmin::MoveGrp(office, night); },
         "Группу \"Бухгалтерия\" нельзя переместить в саму себя или в ее подгруппу."},
        {[&] { UsrAdmin::MoveGrp(1, office); }, "Корневую группу переместить нельзя."},
        {[&] { UsrAdmin::DeleteGrp(1); }, "Корневую группу удалить нельзя."},
        {[&] { UsrAdmin::DeleteGrp(office); },
         "В группе \"Бухгалтерия\" и ее подгруппах есть пользователи (1). Перенесите их в другую группу, затем удалите "
         "группу."},
        {[&] { UsrAdmin::RenameGrp(office, QStringLiteral(" ")); }, "Укажите название группы."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.action), QString::fromUtf8(c.message));
    // The root plus the three added groups are all still there after the refused actions.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USRGRP")), 4);

    // Emptied, the group goes with its subgroup and the rights given to it.
    UsrAdmin::MoveUsr(clerk, store);
    // With the clerk moved out, deleting the office removes the night shift too, leaving the root
    // and the store.
    UsrAdmin::DeleteGrp(office);
    EXPECT_EQ(count(QStringLiteral("select count(*) from USRGRP")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UGA where USRGRP_ID = :G"), {office}), 0);
    EXPECT_EQ(count(QStringLiteral("select USRGRP_ID from USR where USR_ID = :U"), {clerk}), store);
    // The nested set is renumbered compactly: with two groups left, the root spans 1 to 4, so the
    // largest right bound is 4.
    EXPECT_EQ(count(QStringLiteral("select max(USRGRP_RGT) from USRGRP")), 4);
}

} // namespace
