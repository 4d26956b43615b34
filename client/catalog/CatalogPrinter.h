#pragma once

class QTextStream;
class TObjList;

// Writes a loaded catalog as text, for reading it without the client (dbadmin catalog). One block per object in
// list order: the object line (key, table, names, flags, value template), one line per field (key, column, name,
// type, flags, the link of a foreign key, the formula in prefix form with paths written as A>B>C), and one line
// per link the object is the parent of (child table and column, delete rule). Code names come from the catalog's
// gateway.
//
//   ORD 16 "Заказ" / "Заказы"; шаблон "%s": ORD_NUM
//     ORD_ID 120 "Код": PK
//     CLIENT_ID 121 "Клиент": FK -> CLIENT (CASCADE), обязательное
//     ORD_SUM 125 "Сумма": Num182, формула Mul(ORD_QTY; ORD_PRICE)
//     связь 9: ORDLINE.ORD_ID, при удалении CASCADE, "Строки"
void PrintCatalog(const TObjList &AList, QTextStream &AOut);
